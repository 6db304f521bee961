// The Video panel in headless Chromium or Firefox, against the native glowmote-render and FFmpeg:
// a WAV file made into MP4 and WebM as a person would, checked with ffprobe, decoded without a
// warning and compared frame by frame; a cancel and an undecodable file that save nothing. Also
// leaves a screenshot of the panel for the README and prints which encoders this browser has.
//
// node video-test.mjs --page build/web/glowmote-studio.html --render glowmote-render
//                     [--browser chromium|firefox] [--chromium PATH | --firefox PATH] --out DIR
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {basename, join} from 'node:path';
import {pageTestOptions, runPageChecks, skipCheck} from './PageTest.mjs';
import {decodePng} from './Png.mjs';
import {writeWav} from './TestMusic.mjs';

const {pageUrl, render, browser : testedBrowser, out} = pageTestOptions('video-test');

// glowmote-render's frames of the music, as RGBA, by frame number.
function renderedFrames(music, frames, every, seed = 1) {
    const dir = join(out, `render-${basename(music)}-${seed}`);
    execFileSync(render, [
        '--audio', music, '--seed', String(seed), '--fps', '60', '--frames', String(frames),
        '--every', String(every), '--out', dir, '--quiet'
    ]);
    const pictures = new Map();
    for (let k = every; k <= frames; k += every) {
        const png = join(dir, `frame-${String(k).padStart(5, '0')}.png`);
        pictures.set(k, decodePng(readFileSync(png)).rgba);
    }
    return pictures;
}

// Frame k (from 1) of a video file, decoded by FFmpeg as RGBA.
function videoFrame(path, k) {
    return execFileSync('ffmpeg',
                        [
                            '-v', 'error', '-i', path, '-vf', `select=eq(n\\,${k - 1})`,
                            '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-'
                        ],
                        {maxBuffer : 64 << 20});
}

function psnr(a, b) {
    assert.equal(a.length, b.length, 'the pictures differ in size');
    let sum = 0;
    for (let i = 0; i < a.length; i += 4) {
        for (let c = 0; c < 3; ++c) {
            const d = a[i + c] - b[i + c];
            sum += d * d;
        }
    }
    const mean = sum / ((a.length / 4) * 3);
    return mean === 0 ? Infinity : 10 * Math.log10((255 * 255) / mean);
}

// What FFmpeg warns of as it decodes the whole file; empty for a clean file.
function decodeWarnings(path) {
    const decoded =
        spawnSync('ffmpeg', [ '-v', 'warning', '-nostdin', '-i', path, '-f', 'null', '-' ],
                  {encoding : 'utf8'});
    assert.equal(decoded.status, 0, decoded.stderr);
    return decoded.stderr;
}

function probe(path) {
    return JSON.parse(execFileSync('ffprobe', [
        '-v', 'error', '-show_entries', 'stream=codec_type,codec_name:format=duration', '-of',
        'json', path
    ]));
}

const text = (id) => `document.getElementById('${id}').textContent`;
const click = (browser, id) => browser.evaluate(`document.getElementById('${id}').click()`);
const choose = (browser, id, value) => browser.evaluate(`(() => {
  const e = document.getElementById('${id}');
  e.value = '${value}';
  e.dispatchEvent(new Event('change'));
})()`);

// A fresh, empty folder for the browser's downloads.
async function downloadsFolder(browser, name) {
    const folder = join(out, `downloads-${name}`);
    mkdirSync(folder, {recursive : true});
    await browser.allowDownloads(folder);
    return folder;
}

async function openLive(browser) {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    await browser.waitFor('document.body.dataset.videoFormats !== undefined', 'the encoders');
}

async function waitForFile(path, timeoutMs) {
    const until = Date.now() + timeoutMs;
    while (!existsSync(path)) {
        if (Date.now() > until) {
            throw new Error(`timed out waiting for ${path}`);
        }
        await new Promise((done) => setTimeout(done, 100));
    }
}

const song = join(out, 'song.wav');
writeWav(song, 4);
const musicSeconds = 4;

const checks = [];
function check(name, body, skip) { checks.push({name, body, skip}); }

// The formats the page offers here; null until the first check has found them.
let offered = null;
function offers(format) {
    assert.ok(offered !== null, 'the formats offered were not found');
    return format ? offered.includes(format) : offered.length > 0;
}
check(
    'the formats offered are what this browser\'s encoders make; the note says what is missing',
    async (browser) => {
        await openLive(browser);
        const found = await browser.evaluate(`(async () => {
  const size = {width : 400, height : 300, bitrate : 2000000, framerate : 60};
  const video = {avc1 : 'avc1.42001f', vp09 : 'vp09.00.10.08'};
  const audio = {aac : 'mp4a.40.2', opus : 'opus'};
  const result = {};
  for (const [name, codec] of Object.entries(video)) {
    result[name] = (await VideoEncoder.isConfigSupported({codec, ...size})).supported;
  }
  for (const [name, codec] of Object.entries(audio)) {
    result[name] = (await AudioEncoder.isConfigSupported(
      {codec, sampleRate : 48000, numberOfChannels : 2, bitrate : 128000})).supported;
  }
  return result;
})()`);
        console.log(`  encoders here: ${JSON.stringify(found)}`);
        offered = (await browser.evaluate('document.body.dataset.videoFormats'))
                      .split(' ')
                      .filter(Boolean);
        console.log(`  formats offered: ${offered.join(', ') || 'none'}`);
        assert.equal(offered.includes('mp4'), found.avc1 && (found.aac || found.opus));
        assert.equal(offered.includes('webm'), found.vp09 && found.opus);
        const mp4Option = await browser.evaluate(
            "document.querySelector('#video-format option[value=mp4]').textContent");
        const note = await browser.evaluate(text('video-formats-note'));
        if (!offered.includes('mp4')) {
            assert.match(mp4Option, /not offered, this browser has no/);
        } else if (!found.aac) {
            // Offered with its second sound codec: the note says which it lacks.
            assert.equal(mp4Option, 'MP4 (H.264) with Opus sound');
            assert.match(note,
                         /(^| )MP4 \(H\.264\): Opus sound, this browser has no AAC encoder\.( |$)/);
        } else {
            assert.doesNotMatch(note, /MP4/);
        }
        if (offered.includes('webm')) {
            assert.doesNotMatch(note, /WebM/);
        }
    });

check('a browser without an H.264 encoder: mp4 shown as not offered, with the reason',
      async (browser) => {
          // The browser's answer for H.264, before the page asks.
          const script = await browser.addScriptOnNewPages(`{
  const asks = VideoEncoder.isConfigSupported.bind(VideoEncoder);
  VideoEncoder.isConfigSupported = async (config) =>
      config.codec.startsWith('avc') ? {supported : false, config} : asks(config);
}`);
          try {
              await openLive(browser);
              const option = "document.querySelector('#video-format option[value=mp4]')";
              assert.equal(await browser.evaluate(`${option}.disabled`), true);
              assert.equal(await browser.evaluate(`${option}.textContent`),
                           'MP4 (H.264): not offered, this browser has no H.264 encoder');
              assert.match(await browser.evaluate(text('video-formats-note')),
                           /^MP4 \(H\.264\): this browser has no H\.264 encoder\.$/);
              assert.equal(await browser.evaluate("document.getElementById('video-format').value"),
                           offers('webm') ? 'webm' : 'mp4');
          } finally {
              await browser.removeScriptOnNewPages(script);
          }
      });

// The same music as FLAC, which mediabunny decodes at its own rate; and as an AAC file whose
// middle is spoiled: the browser still plays it, but its decoder refuses it whole.
const flac = join(out, 'song.flac');
execFileSync('ffmpeg', [ '-v', 'error', '-i', song, flac ]);
const spoiled = join(out, 'spoiled.m4a');
execFileSync('ffmpeg', [ '-v', 'error', '-i', song, '-c:a', 'aac', spoiled ]);
{
    const bytes = readFileSync(spoiled);
    for (let i = Math.floor(bytes.length / 3), x = 1; i < (2 * bytes.length) / 3; ++i) {
        x = (x * 1103515245 + 12345) >>> 0;
        bytes[i] = x >>> 24;
    }
    writeFileSync(spoiled, bytes);
}

// Picks the music and makes a video of it as a person would; returns the downloads folder.
async function makeVideo(browser, music, format, name) {
    await openLive(browser);
    const downloads = await downloadsFolder(browser, name);
    await browser.chooseFile('audio-file', music);
    await browser.waitFor(`${text('music-name')} === '${basename(music)}'`, 'the music');
    await choose(browser, 'video-format', format);
    await click(browser, 'make-video');
    return downloads;
}

async function liveFountainGoesOn(browser) {
    const frames = Number(await browser.evaluate('document.body.dataset.frames'));
    await browser.waitFor(`Number(document.body.dataset.frames) > ${frames + 10}`,
                          'the live fountain');
}

for (const [format, music] of [[ 'mp4', song ], [ 'webm', song ], [ 'webm', flac ]]) {
    check(`${format} of a 4 s ${basename(music)}: glowmote-render's frames, the music's length`,
          async (browser) => {
              if (!offers(format)) {
                  skipCheck(`this browser does not encode ${format}`);
              }
              const downloads =
                  await makeVideo(browser, music, format, `${format}-${basename(music)}`);
              const saved = join(downloads, `song.${format}`);
              await browser.waitFor("['done', 'failed'].includes(document.body.dataset.video)",
                                    'the video made', 120000);
              assert.equal(await browser.evaluate('document.body.dataset.video'), 'done',
                           await browser.evaluate(text('video-message')));
              await waitForFile(saved, 120000);

              const {streams, format : container} = probe(saved);
              const codecs = Object.fromEntries(streams.map((s) => [s.codec_type, s.codec_name]));
              assert.equal(codecs.video, format === 'mp4' ? 'h264' : 'vp9');
              assert.ok(format === 'mp4' ? [ 'aac', 'opus' ].includes(codecs.audio)
                                         : codecs.audio === 'opus',
                        `sound codec ${codecs.audio}`);
              assert.ok(Math.abs(Number(container.duration) - musicSeconds) <= 1 / 60 + 1e-3,
                        `lasts ${container.duration} s`);
              assert.equal(decodeWarnings(saved), '', 'FFmpeg warns as it decodes the file');

              const expected = renderedFrames(music, 120, 20);
              const frame120 = videoFrame(saved, 120);
              const near = psnr(frame120, expected.get(120));
              const far = psnr(frame120, expected.get(100));
              console.log(`  frame 120: PSNR ${near.toFixed(1)} dB against frame 120, ${
                  far.toFixed(1)} dB against frame 100`);
              assert.ok(near >= 32, `frame 120 is ${near.toFixed(1)} dB from glowmote-render's`);
              assert.ok(far < near - 6, 'frame 120 is as near to frame 100');
              await liveFountainGoesOn(browser);
          });
}

check('the seed typed into the Seed box counts, without Start again', async (browser) => {
    if (!offers()) {
        skipCheck('no format offered');
    }
    const seeded = join(out, 'seeded.wav');
    writeWav(seeded, 1);
    await openLive(browser);
    const downloads = await downloadsFolder(browser, 'seeded');
    await browser.chooseFile('audio-file', seeded);
    await browser.waitFor(`${text('music-name')} === 'seeded.wav'`, 'the music');
    await browser.evaluate(
        "(() => { const e = document.getElementById('seed'); e.focus(); e.select(); })()");
    await browser.typeText('7');
    await choose(browser, 'video-format', offered[0]);
    await click(browser, 'make-video');
    const saved = join(downloads, `seeded.${offered[0]}`);
    await waitForFile(saved, 120000);
    await browser.waitFor("document.body.dataset.video === 'done'", 'the video made');
    const frame30 = videoFrame(saved, 30);
    const near = psnr(frame30, renderedFrames(seeded, 30, 30, 7).get(30));
    const far = psnr(frame30, renderedFrames(seeded, 30, 30, 1).get(30));
    console.log(`  frame 30: PSNR ${near.toFixed(1)} dB against seed 7, ${
        far.toFixed(1)} dB against seed 1`);
    assert.ok(near >= 32, `frame 30 is ${near.toFixed(1)} dB from glowmote-render's of seed 7`);
    assert.ok(far < near - 6, 'frame 30 is as near to seed 1\'s');
});

check(
    'a file whose sound cannot be decoded gives the message and saves nothing', async (browser) => {
        const downloads =
            await makeVideo(browser, spoiled, offers() ? offered[0] : 'mp4', 'spoiled');
        await browser.waitFor("document.body.dataset.video === 'failed'", 'the failure', 60000);
        assert.match(
            await browser.evaluate(text('video-message')),
            /^Cannot make a video of spoiled\.m4a: the browser cannot decode it as audio \(.+\)\.$/);
        await liveFountainGoesOn(browser);
        assert.deepEqual(readdirSync(downloads), []);
    }, {
        firefox :
            'Firefox will not play this spoiled file at all, so it never is the music of a video'
    });

// Streaming to a chosen file, with the browser's save dialog and file stood in for: each way it
// goes wrong gives its message and leaves the file unwritten (its writable aborted, not closed).
const savePicker = (failure) => `(() => {
  window.fileLog = [];
  window.showSaveFilePicker = async ({suggestedName}) => {
    window.fileLog.push('asked ' + suggestedName);
    if (${
    failure === 'dialog'}) throw new DOMException('The user aborted a request.', 'AbortError');
    return {createWritable : async () => ({
      async write() {
        if (${failure === 'disk'}) throw new DOMException('Not enough space', 'QuotaExceededError');
      },
      async close() { window.fileLog.push('closed'); },
      async abort() { window.fileLog.push('aborted'); },
    })};
  };
  document.getElementById('video-save-to').checked = true;
})()`;
for (const [failure, message, log] of [
         [ 'dialog', 'No place to save was chosen: no video was made.', [ 'asked song.webm' ] ],
         [ 'disk', 'The disk is full: song.webm was not saved.', [ 'asked song.webm', 'aborted' ] ],
         [ 'none', 'Saved song.webm.', [ 'asked song.webm', 'closed' ] ],
]) {
    check(
        `streaming to a chosen file, ${failure === 'none' ? 'written whole' : `${failure} fails`}`,
        async (browser) => {
            if (!offers('webm')) {
                skipCheck('this browser does not encode webm');
            }
            await openLive(browser);
            await browser.chooseFile('audio-file', song);
            await browser.waitFor(`${text('music-name')} === 'song.wav'`, 'the music');
            await choose(browser, 'video-format', 'webm');
            await browser.evaluate(savePicker(failure));
            await click(browser, 'make-video');
            await browser.waitFor(`${text('video-message')} === '${message}'`, message, 60000);
            await browser.waitFor("document.getElementById('make-video').disabled === false",
                                  'the panel ready again');
            assert.deepEqual(await browser.evaluate('window.fileLog'), log);
            await liveFountainGoesOn(browser);
        },
        {firefox : 'Firefox lets no page write a file it chose: the panel offers only downloads'});
}

check('cancel halfway saves nothing and brings the live fountain back', async (browser) => {
    if (!offers()) {
        skipCheck('no format offered');
    }
    const longer = join(out, 'longer.wav');
    writeWav(longer, 60);
    const downloads = await makeVideo(browser, longer, offered[0], 'cancel');
    await browser.waitFor("document.body.dataset.video === 'running'", 'the video begun');
    await browser.waitFor('Number(document.body.dataset.videoFrames) > 1800', 'half the frames',
                          120000);
    // The panel at work, for the README.
    const box = await browser.evaluate(`(() => {
  const r = document.getElementById('video').getBoundingClientRect();
  return {x : r.left + scrollX, y : r.top + scrollY, width : r.width, height : r.height};
})()`);
    writeFileSync(join(out, 'glowmote-studio-video.png'), await browser.screenshot(box));

    assert.match(await browser.evaluate(text('video-progress-line')), / of 1:00 made/);
    await click(browser, 'cancel-video');
    await browser.waitFor("document.body.dataset.video === 'cancelled'", 'the cancel');
    assert.equal(await browser.evaluate(text('video-message')), 'Cancelled: no video was saved.');
    // What was made of it says nothing any more.
    assert.equal(await browser.evaluate(text('video-progress-line')), '');
    await liveFountainGoesOn(browser);
    await new Promise((done) => setTimeout(done, 1000));
    assert.deepEqual(readdirSync(downloads), []);
});

const requested = [];
check('the page asked for nothing from the network', async () => {
    assert.deepEqual(requested.filter((url) => !/^(file|data|blob):/.test(url)), []);
});

await runPageChecks({testName : 'video-test', browser : testedBrowser, checks, requested, out});
