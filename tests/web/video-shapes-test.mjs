// The Video panel's frames to post, in a headless browser, against the native glowmote-render and
// FFmpeg: a tagged FLAC with a cover made into a 1080p, a vertical and a square MP4 as a person
// would, each frame's size, fountain, cover and text lines where glowmote-render puts them; and a
// clip whose frames are the whole run's at the same times.
//
// node video-shapes-test.mjs --page build/web/glowmote-studio.html --render glowmote-render
//                            [--browser chromium|firefox] [--chromium PATH] [--firefox PATH] --out DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {pageTestOptions, runPageChecks, waitForFile} from './PageTest.mjs';
import {decodePng} from './Png.mjs';
import {writeWav} from './TestMusic.mjs';

const {pageUrl, render, browser : testedBrowser, out} = pageTestOptions('video-shapes-test');

// Frame k (from 1) of a video file, decoded by FFmpeg: {width, height, rgba}.
function videoFrame(path, k) {
    const [width, height] = execFileSync('ffprobe', [
                                '-v', 'error', '-select_streams', 'v', '-show_entries',
                                'stream=width,height', '-of', 'csv=p=0', path
                            ]).toString().trim().split(',').map(Number);
    const rgba = execFileSync('ffmpeg',
                              [
                                  '-v', 'error', '-i', path, '-vf', `select=eq(n\\,${k - 1})`,
                                  '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-'
                              ],
                              {maxBuffer : 64 << 20});
    return {width, height, rgba};
}

// The RGB bytes of a rectangle of a frame.
function region(frame, {x, y, width, height}) {
    const bytes = Buffer.alloc(width * height * 3);
    for (let row = 0; row < height; ++row) {
        for (let column = 0; column < width; ++column) {
            const from = ((y + row) * frame.width + x + column) * 4;
            frame.rgba.copy(bytes, (row * width + column) * 3, from, from + 3);
        }
    }
    return bytes;
}

// The RGB bytes of RGBA ones.
function rgb(rgba) {
    const bytes = Buffer.alloc((rgba.length / 4) * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
        bytes[o] = rgba[i];
        bytes[o + 1] = rgba[i + 1];
        bytes[o + 2] = rgba[i + 2];
    }
    return bytes;
}

function psnr(a, b) {
    assert.equal(a.length, b.length, 'the pictures differ in size');
    let sum = 0;
    for (let i = 0; i < a.length; ++i) {
        sum += (a[i] - b[i]) ** 2;
    }
    const mean = sum / a.length;
    return mean === 0 ? Infinity : 10 * Math.log10((255 * 255) / mean);
}

// The ink of a text line: where its box is brighter than the background by far, as the columns
// and rows that hold any, or null where none does.
function ink(frame, box) {
    const bytes = region(frame, box);
    let left = Infinity, right = -1, top = Infinity, bottom = -1, count = 0;
    for (let row = 0; row < box.height; ++row) {
        for (let column = 0; column < box.width; ++column) {
            const at = (row * box.width + column) * 3;
            if (bytes[at] + bytes[at + 1] + bytes[at + 2] > 3 * 110) {
                ++count;
                left = Math.min(left, column);
                right = Math.max(right, column);
                top = Math.min(top, row);
                bottom = Math.max(bottom, row);
            }
        }
    }
    return count === 0 ? null : {left, right, top, bottom, count};
}

// Each line's ink is in its box, where glowmote-render's is: the browser's glyphs differ, their
// place and size do not by much.
function sameInk(page, theirs, lines) {
    for (const line of lines) {
        const mine = ink(page, line);
        const its = ink(theirs, line);
        assert.ok(mine && its, `no ink in the ${line.role} line's box`);
        const slack = Math.max(4, line.fontPixels / 4);
        for (const edge of [ 'left', 'right', 'top', 'bottom' ]) {
            assert.ok(Math.abs(mine[edge] - its[edge]) <= slack,
                      `the ${line.role} line's ink ${edge} is at ${mine[edge]}, ${
                          'glowmote-render\'s'} at ${its[edge]}`);
        }
    }
}

const text = (id) => `document.getElementById('${id}').textContent`;
const click = (browser, id) => browser.evaluate(`document.getElementById('${id}').click()`);
const choose = (browser, id, value) => browser.evaluate(`(() => {
  const e = document.getElementById('${id}');
  e.value = ${JSON.stringify(value)};
  e.dispatchEvent(new Event('change'));
})()`);

// Opens the page with `music`, makes its video with the panel's `choices` (id: value) and
// returns the saved file and the layout the page reported.
async function makeVideo(browser, music, name, choices, saved) {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    await browser.waitFor('document.body.dataset.videoFormats !== undefined', 'the encoders');
    const downloads = join(out, `downloads-${name}`);
    mkdirSync(downloads, {recursive : true});
    await browser.allowDownloads(downloads);
    await browser.chooseFile('audio-file', music);
    const base = music.split('/').pop();
    await browser.waitFor(`document.body.dataset.videoTags === '${base}'`, 'the music\'s tags');
    for (const [id, value] of Object.entries(choices)) {
        await choose(browser, id, value);
    }
    await click(browser, 'make-video');
    const path = join(downloads, saved);
    await waitForFile(path, 180000);
    await browser.waitFor("document.body.dataset.video === 'done'", 'the video made', 60000);
    return {path, layout : JSON.parse(await browser.evaluate('document.body.dataset.videoLayout'))};
}

const song = join(out, 'song.wav');
writeWav(song, 3);
// A cover of strong colours and sharp edges, and the song tagged with it.
const cover = join(out, 'cover.png');
execFileSync('ffmpeg',
             [ '-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=240x240', '-frames:v', '1', cover ]);
const tagged = join(out, 'tagged.flac');
execFileSync('ffmpeg', [
    '-v', 'error', '-i', song, '-i', cover, '-map', '0:a', '-map', '1:v', '-c:a', 'flac', '-c:v',
    'png', '-disposition:v', 'attached_pic', '-metadata', 'title=Night Drive', '-metadata',
    'artist=The Band', '-metadata', 'album=Roads', tagged
]);
const Background = '#0a1424';

// glowmote-render's frame k of the whole song at 60 frames a second, as RGBA (its first 150
// frames are rendered once).
const wholeSong = join(out, 'render-whole');
function songFrame(k) {
    if (!existsSync(wholeSong)) {
        execFileSync(render, [
            '--audio', song, '--seed', '1', '--fps', '60', '--frames', '150', '--every', '1',
            '--out', wholeSong, '--quiet'
        ]);
    }
    return decodePng(readFileSync(join(wholeSong, `frame-${String(k).padStart(5, '0')}.png`)))
        .rgba;
}

const checks = [];
function check(name, body) { checks.push({name, body}); }

let offered = [];
check('the music\'s tags fill the title and artist', async (browser) => {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    await browser.waitFor('document.body.dataset.videoFormats !== undefined', 'the encoders');
    offered = (await browser.evaluate('document.body.dataset.videoFormats')).split(' ');
    await browser.chooseFile('audio-file', tagged);
    await browser.waitFor("document.body.dataset.videoTags === 'tagged.flac'", 'the tags');
    assert.equal(await browser.evaluate("document.getElementById('video-title').value"),
                 'Night Drive');
    assert.equal(await browser.evaluate("document.getElementById('video-artist').value"),
                 'The Band');
    assert.equal(await browser.evaluate(text('video-cover-name')), 'the music has a cover');
    // From here: the music's playing position, as --start takes it.
    await click(browser, 'video-from-here');
    assert.match(await browser.evaluate("document.getElementById('video-start').value"),
                 /^[0-9]+:[0-5][0-9]\.[0-9]{3}$/);
    // At a larger frame the limit names it, and allows fewer minutes.
    const minutes = async () => Number((await browser.evaluate(text('video-limit')))
                                           .match(/about (\d+) minutes of music at/)[1]);
    const small = await minutes();
    await choose(browser, 'video-size', '1080p');
    assert.match(await browser.evaluate(text('video-limit')), /at 1920 × 1080, this rate/);
    assert.ok(await minutes() < small / 4, 'a 1080p frame allows as many minutes');
    // A size of one's own, judged by glowmote-render's rule as it is typed.
    await choose(browser, 'video-size', 'other');
    await browser.evaluate(`(() => {
  const e = document.getElementById('video-size-other');
  e.value = '1601x900';
  e.dispatchEvent(new Event('input'));
})()`);
    assert.match(await browser.evaluate(text('video-limit')), /^--video-size '1601x900' is not valid/);
});

for (const [size, fit, width, height] of [[ '1080p', 'whole', 1920, 1080 ],
                                          [ 'vertical', 'fill', 1080, 1920 ],
                                          [ 'square', 'whole', 1080, 1080 ]]) {
    check(`a ${size} MP4 (${fit}) of a tagged FLAC: glowmote-render's frame, cover and lines`,
          async (browser) => {
              if (!offered.includes('mp4')) {
                  console.log('  skipped: this Chromium does not encode mp4');
                  return;
              }
              const {path, layout} = await makeVideo(browser, tagged, size, {
                  'video-format' : 'mp4',
                  'video-size' : size,
                  'video-fit' : fit,
                  'video-background' : 'colour',
                  'video-background-colour' : Background,
                  'video-fps' : '30',
              },
                                                     'tagged.mp4');
              const rendered = join(out, `render-${size}.mp4`);
              execFileSync(render, [
                  '--audio', tagged, '--video', rendered, '--video-size', size, '--video-fit', fit,
                  '--background', Background, '--fps', '30', '--seed', '1', '--quiet'
              ]);
              const page = videoFrame(path, 60);
              const theirs = videoFrame(rendered, 60);
              assert.deepEqual([ page.width, page.height ], [ width, height ]);
              assert.deepEqual([ theirs.width, theirs.height ], [ width, height ]);
              assert.deepEqual(layout.lines.map((line) => line.role),
                               [ 'title', 'artist', 'album' ].slice(0, layout.lines.length));
              assert.ok(layout.lines.length >= 2, 'no title and artist lines');

              const near = psnr(region(page, layout.fountain), region(theirs, layout.fountain));
              const far = psnr(region(page, layout.fountain),
                               region(videoFrame(rendered, 40), layout.fountain));
              // The cover against the picture scaled to its box, and upside down (which is
              // the picture still, misplaced).
              const coverPicture = (flip) => execFileSync('ffmpeg', [
                  '-v', 'error', '-i', cover, '-vf',
                  `scale=${layout.cover.width}:${layout.cover.height}:flags=area${flip}`, '-f',
                  'rawvideo', '-pix_fmt', 'rgb24', '-'
              ],
                                                          {maxBuffer : 64 << 20});
              const coverNear = psnr(region(page, layout.cover), coverPicture(''));
              const coverFar = psnr(region(page, layout.cover), coverPicture(',vflip'));
              const coverTheirs = psnr(region(page, layout.cover), region(theirs, layout.cover));
              console.log(`  fountain: PSNR ${near.toFixed(1)} dB against glowmote-render's frame ${
                  ''}60, ${far.toFixed(1)} dB against its frame 40; cover ${
                  coverNear.toFixed(1)} dB against the picture, ${
                  coverFar.toFixed(1)} upside down, ${coverTheirs.toFixed(1)} against ${
                  'glowmote-render\'s'}`);
              assert.ok(near >= 30, `the fountain is ${near.toFixed(1)} dB from glowmote-render's`);
              assert.ok(far < near - 6, 'the fountain is as near to another frame');
              assert.ok(coverNear >= 20, `the cover is ${coverNear.toFixed(1)} dB from the picture`);
              assert.ok(coverFar < coverNear - 6, 'the cover is as near to the picture upside down');
              assert.ok(coverTheirs >= 25,
                        `the cover is ${coverTheirs.toFixed(1)} dB from glowmote-render's`);

              sameInk(page, theirs, layout.lines);
              // Nothing is drawn in the panel outside the cover and the lines.
              const inside = (x, y, box) =>
                  x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
              const panel = layout.panel;
              let stray = 0;
              for (let y = panel.y; y < panel.y + panel.height; y += 3) {
                  for (let x = panel.x; x < panel.x + panel.width; x += 3) {
                      if (inside(x, y, layout.cover) ||
                          layout.lines.some((line) => inside(x, y, line))) {
                          continue;
                      }
                      const at = (y * page.width + x) * 4;
                      stray += Math.abs(page.rgba[at] - 0x0a) + Math.abs(page.rgba[at + 1] - 0x14) +
                                       Math.abs(page.rgba[at + 2] - 0x24) >
                                   48;
                  }
              }
              assert.equal(stray, 0, 'pixels of the panel outside its cover and lines are drawn');
          });
}

// Whether the browser draws with the font `family`: its Latin letters are not the fallback's.
const hasFont = (browser, family) => browser.evaluate(`(() => {
  const context = new OffscreenCanvas(1, 1).getContext('2d');
  const width = (font) => { context.font = font; return context.measureText('Hamburgefonstiv').width; };
  return width('32px ${JSON.stringify(family).slice(1, -1)}, monospace') !== width('32px monospace');
})()`);

// Titles in other scripts, in the fonts scripts/deps installs, and a character no font has: the
// lines' ink where glowmote-render's is, the character named in the panel and left out of the
// line (the placeholder box drawn instead would move its ink's right edge by far).
for (const {script, font, title, artist, missing} of [
         {
             script : 'Cyrillic',
             font : 'DejaVu Sans',
             title : 'Ночная дорога',
             artist : 'Anna \u{10FFFD} Jolkina',
             missing : "U+10FFFD '\u{10FFFD}'",
         },
         {script : 'CJK', font : 'WenQuanYi Micro Hei', title : '星空の夜', artist : '夜の楽団'},
]) {
    check(`a ${script} title drawn where glowmote-render draws it${
              missing ? ', a character no font has named' : ''}`,
          async (browser) => {
              if (offered.length === 0) {
                  console.log('  skipped: no format offered');
                  return;
              }
              await browser.navigate(pageUrl);
              if (!(await hasFont(browser, font))) {
                  console.log(`  skipped: this browser does not find the font ${font}`);
                  return;
              }
              const format = offered[0];
              const {path, layout} = await makeVideo(browser, song, `script-${script}`, {
                  'video-format' : format,
                  'video-size' : '720p',
                  'video-fps' : '30',
                  'video-length' : '1',
                  'video-title' : title,
                  'video-artist' : artist,
              },
                                                     `song.${format}`);
              const note = await browser.evaluate(text('video-glyphs'));
              if (missing) {
                  assert.equal(note, `No font of this browser has the character ${missing}: ${
                                         ''}the rest of the text is drawn without it.`);
              } else {
                  assert.equal(note, '', 'characters the fonts have are named as missing');
              }
              const rendered = join(out, `render-${script}.${format}`);
              execFileSync(render, [
                  '--audio', song, '--video', rendered, '--video-size', '720p', '--fps', '30',
                  '--duration', '1', '--seed', '1', '--title', title, '--artist', artist, '--quiet'
              ], {stdio : [ 'ignore', 'ignore', 'ignore' ]});
              const page = videoFrame(path, 10);
              const theirs = videoFrame(rendered, 10);
              assert.deepEqual(layout.lines.map((line) => line.role), [ 'title', 'artist' ]);
              sameInk(page, theirs, layout.lines);
          });
}

// Lines mixing directions start on the side glowmote-render starts them: that of the first strong
// letter: the Hebrew's (a title with a year and a Latin name), or a Roman numeral's (left to right,
// though Hebrew is the first letter). In the square frame the lines start at their boxes' edges.
check('mixed-direction lines start where glowmote-render starts them', async (browser) => {
    if (!offered.includes('mp4')) {
        console.log('  skipped: this Chromium does not encode mp4');
        return;
    }
    const title = 'אהבה 1999 feat. Dan';
    const artist = 'Ⅲ שיר';
    const {path, layout} = await makeVideo(browser, tagged, 'mixed', {
        'video-format' : 'mp4',
        'video-size' : 'square',
        'video-title' : title,
        'video-artist' : artist,
        'video-fps' : '30',
    },
                                           'tagged.mp4');
    const rendered = join(out, 'render-mixed.mp4');
    execFileSync(render, [
        '--audio', tagged, '--video', rendered, '--video-size', 'square', '--title', title,
        '--artist', artist, '--fps', '30', '--seed', '1', '--quiet'
    ]);
    sameInk(videoFrame(path, 60), videoFrame(rendered, 60), layout.lines);
});

check('a clip\'s frames are the whole run\'s at the same times', async (browser) => {
    if (offered.length === 0) {
        console.log('  skipped: no format offered');
        return;
    }
    const format = offered[0];
    const {path, layout} =
        await makeVideo(browser, song, 'clip',
                        {'video-format' : format, 'video-start' : '1', 'video-length' : '1.5'},
                        `song.${format}`);
    assert.equal(layout.first, 61);
    assert.equal(layout.frames, 90);
    const duration = Number(execFileSync('ffprobe', [
                                '-v', 'error', '-show_entries', 'format=duration', '-of',
                                'csv=p=0', path
                            ]));
    assert.ok(Math.abs(duration - 1.5) <= 0.05, `the clip lasts ${duration} s`);
    for (const k of [ 1, 45, 90 ]) {
        const frame = rgb(videoFrame(path, k).rgba);
        const near = psnr(frame, rgb(songFrame(60 + k)));
        const far = psnr(frame, rgb(songFrame(k)));
        console.log(`  clip frame ${k}: PSNR ${near.toFixed(1)} dB against the song's frame ${
            60 + k}, ${far.toFixed(1)} dB against its frame ${k}`);
        assert.ok(near >= 32, `clip frame ${k} is ${near.toFixed(1)} dB from the song's`);
        assert.ok(far < near - 6, `clip frame ${k} is as near to the song's frame ${k}`);
    }
});

check('a background picture, darkened, as glowmote-render covers the frame with it', async (
                                                                                        browser) => {
    if (!offered.includes('mp4')) {
        console.log('  skipped: this Chromium does not encode mp4');
        return;
    }
    const picture = join(out, 'sky.jpg');
    execFileSync('ffmpeg', [
        '-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=320x180', '-frames:v', '1', picture
    ]);
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    const downloads = join(out, 'downloads-background');
    mkdirSync(downloads, {recursive : true});
    await browser.allowDownloads(downloads);
    await browser.chooseFile('audio-file', tagged);
    await browser.waitFor("document.body.dataset.videoTags === 'tagged.flac'", 'the tags');
    for (const [id, value] of [[ 'video-format', 'mp4' ], [ 'video-size', '720p' ],
                               [ 'video-background', 'picture' ], [ 'video-fps', '30' ]]) {
        await choose(browser, id, value);
    }
    await browser.chooseFile('video-background-file', picture);
    await browser.waitFor(`${text('video-background-name')} === 'sky.jpg'`, 'the picture chosen');
    await click(browser, 'make-video');
    const saved = join(downloads, 'tagged.mp4');
    await waitForFile(saved, 180000);
    await browser.waitFor("document.body.dataset.video === 'done'", 'the video made', 60000);
    const layout = JSON.parse(await browser.evaluate('document.body.dataset.videoLayout'));
    const rendered = join(out, 'render-background.mp4');
    execFileSync(render, [
        '--audio', tagged, '--video', rendered, '--video-size', '720p', '--background', picture,
        '--fps', '30', '--seed', '1', '--quiet'
    ]);
    // Above the fountain and the panel's cover and lines: the picture alone.
    const strip = {x : 0, y : 0, width : layout.width, height : layout.fountain.y};
    assert.ok(layout.lines.every((line) => line.y >= strip.height) &&
                  layout.cover.y >= strip.height,
              'the strip above the fountain holds more than the background');
    const page = videoFrame(saved, 30);
    const near = psnr(region(page, strip), region(videoFrame(rendered, 30), strip));
    const black = psnr(region(page, strip), Buffer.alloc(strip.width * strip.height * 3));
    console.log(`  background: PSNR ${near.toFixed(1)} dB against glowmote-render's, ${
        black.toFixed(1)} dB against black`);
    assert.ok(near >= 30, `the background is ${near.toFixed(1)} dB from glowmote-render's`);
    assert.ok(black < near - 10, 'the background is as near to black');
});

check('a faded clip: its ends dark and quiet, its middle the song\'s', async (browser) => {
    if (offered.length === 0) {
        console.log('  skipped: no format offered');
        return;
    }
    const format = offered[0];
    const {path, layout} = await makeVideo(
        browser, song, 'fade',
        {'video-format' : format, 'video-start' : '1', 'video-length' : '1.5', 'video-fade' : '0.5'},
        `song.${format}`);
    assert.equal(layout.fadeFrames, 30);
    const brightness = (rgba) => {
        let sum = 0;
        for (let i = 0; i < rgba.length; i += 4) {
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        }
        return sum;
    };
    // Picture 1 of a fade of 30 is at 1/31 of its brightness, picture 45 at all of it.
    const first = brightness(videoFrame(path, 1).rgba) / brightness(songFrame(61));
    const middle = psnr(rgb(videoFrame(path, 45).rgba), rgb(songFrame(105)));
    console.log(`  frame 1 at ${first.toFixed(3)} of the song's brightness; frame 45 ${
        middle.toFixed(1)} dB from the song's`);
    assert.ok(first < 0.1, `frame 1 is at ${first.toFixed(3)} of the song's brightness`);
    assert.ok(middle >= 32, `frame 45 is ${middle.toFixed(1)} dB from the song's`);
    // The sound, as 16-bit samples: the first 20 ms far quieter than 20 ms in the middle.
    const sound = execFileSync('ffmpeg', [
        '-v', 'error', '-i', path, '-map', '0:a', '-ac', '1', '-ar', '48000', '-f', 's16le', '-'
    ]);
    const loudness = (from) => {
        let sum = 0;
        for (let i = from; i < from + 960; ++i) {
            sum += Math.abs(sound.readInt16LE(2 * i));
        }
        return sum;
    };
    const start = loudness(0), centre = loudness(36000);
    console.log(`  loudness: ${start} in the first 20 ms, ${centre} at 0.75 s`);
    assert.ok(centre > 0 && start < centre / 5, 'the sound is not faded in');
});

check('times glowmote-render refuses are refused with its reason', async (browser) => {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    await choose(browser, 'video-start', '1:75');
    await click(browser, 'make-video');
    await browser.waitFor("document.body.dataset.video === 'failed'", 'the refusal');
    assert.match(await browser.evaluate(text('video-message')),
                 /^No video: glowmote-render would refuse this run: --start .*1:75/);
});

const requested = [];
check('the page asked for nothing from the network', async () => {
    assert.deepEqual(requested.filter((url) => !/^(file|data|blob):/.test(url)), []);
});

await runPageChecks({testName : 'video-shapes-test', browser : testedBrowser, checks, requested, out});
