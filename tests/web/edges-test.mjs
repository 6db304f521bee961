// The page's rough edges in headless Chromium or Firefox: the Looks highlight once a value is
// edited, link values too long for the module, the fountain in a window narrower than it, music
// too large for the page's memory, and a video asked for after a music file could not be opened.
//
// node edges-test.mjs --page build/web/glowmote-studio.html --render glowmote-render
//                     [--browser chromium|firefox] [--chromium PATH | --firefox PATH] --out DIR
import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {pageTestOptions, runPageChecks} from './PageTest.mjs';
import {writePcmWav} from './TestMusic.mjs';

const {pageUrl, browser : testedBrowser, out} = pageTestOptions('edges-test');
const text = (id) => `document.getElementById('${id}').textContent`;
const click = (browser, id) => browser.evaluate(`document.getElementById('${id}').click()`);

async function openLive(browser, query = '') {
    await browser.navigate(`${pageUrl}${query}`);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
}

async function typeInto(browser, id, value) {
    await browser.evaluate(
        `(() => { const e = document.getElementById('${id}'); e.focus(); e.select(); })()`);
    await browser.typeText(value);
}

const checks = [];
const check = (name, body) => checks.push({name, body});

const LookShown = `({
  pressed : document.getElementById('look-rain').getAttribute('aria-pressed'),
  message : document.getElementById('settings-message').textContent,
})`;

check('the Looks highlight and its sentence go once a value differs from the look', async (
                                                                                      browser) => {
    for (const [edit, stays] of [[ '0.150', true ], [ '0.5', false ]]) {
        await openLive(browser);
        await click(browser, 'look-rain');
        await browser.measureUntil(LookShown, ({pressed, message}) => {
            assert.equal(pressed, 'true');
            assert.match(message, /^Opened the look rain .*: the values below are what the plug-in/);
        }, 'the look chosen');
        // Gravity of rain is 0.15: the same number written otherwise is still the look.
        await typeInto(browser, 'value-0', edit);
        await browser.waitFor(`document.getElementById('account-0').textContent.startsWith('"${
                                  edit}"')`,
                              `the edit ${edit}`);
        await browser.measureUntil(LookShown, ({pressed, message}) => {
            assert.equal(pressed, String(stays));
            assert.equal(/the values below are what the plug-in reads/.test(message), stays);
        }, `the page after the edit ${edit}`);
    }
    // The shipped values are not the look either.
    await click(browser, 'look-rain');
    await click(browser, 'shipped');
    await browser.measureUntil(LookShown, ({pressed, message}) => {
        assert.equal(pressed, 'false');
        assert.equal(message, '');
    }, 'the shipped values');
});

check('a link value too long for the module is refused with the banner', async (browser) => {
    // Firefox takes no address of more than 1 MB.
    const length = browser.name === 'firefox' ? 1000000 : 1400000;
    const long = '1'.repeat(length);
    for (const [query, name] of [[ `seed=${long}&fps=60&frame=240`, 'seed' ],
                                 [ `seed=1&fps=${long}&frame=240`, 'fps' ],
                                 [ `seed=1&fps=60&frame=${long}`, 'frame' ]]) {
        await browser.navigate(`${pageUrl}?${query}`);
        await browser.waitFor("document.body.dataset.state === 'still-refused'",
                              `the refusal of a long ${name}`);
        assert.equal(await browser.evaluate(text('still-banner')),
                     `This link cannot be shown as it asks: ${name}= is ${length} characters ` +
                         'long, past the 100 a value of a link may have.');
    }
});

// The canvas in its panel: its size in display pixels, and whether anything of it is cut.
const PanelLayout = `(() => {
  const canvas = document.getElementById('fountain');
  const frame = document.getElementById('canvas-frame');
  const box = canvas.getBoundingClientRect();
  const room = frame.getBoundingClientRect();
  return {
    width : box.width * devicePixelRatio, height : box.height * devicePixelRatio,
    cut : frame.scrollWidth > frame.clientWidth || frame.scrollHeight > frame.clientHeight ||
          box.right > room.right + 0.5,
    sideways : document.documentElement.scrollWidth > innerWidth,
    rendering : getComputedStyle(canvas).imageRendering,
    note : document.getElementById('zoom-note')?.textContent,
  };
})()`;

check('the fountain is shrunk to fit a narrow panel: a whole scale down, else smoothly', async (
                                                                                            browser) => {
    // [window width, pixel ratio, zoom chosen, display pixels per fountain pixel or 'smooth']
    const cases = [
        [ 1280, 1, 3, 3 ],
        [ 1000, 1, 3, 2 ],
        [ 640, 2, 3, 2 ],
        [ 1000, 1, 1, 1 ],
        [ 360, 1, 1, 'smooth' ],
        [ 360, 1, 3, 'smooth' ],
    ];
    try {
        for (const [width, ratio, zoom, expected] of cases) {
            const name = `zoom ×${zoom} in ${width} pixels at ${ratio}`;
            await browser.setViewport({width, height : 900, deviceScaleFactor : ratio});
            await openLive(browser);
            await browser.evaluate(
                `document.querySelector('input[name=zoom][value="${zoom}"]').click()`);
            await browser.measureUntil(PanelLayout, (layout) => {
                assert.equal(layout.cut, false, 'the canvas is cut');
                assert.equal(layout.sideways, false, 'the page scrolls sideways');
                assert.ok(Math.abs(layout.height * 4 - layout.width * 3) <= 4 * ratio,
                          'the aspect is lost');
                if (expected === 'smooth') {
                    assert.ok(layout.width < 400 && layout.width > 250, 'not shrunk to the panel');
                    assert.equal(layout.rendering, 'auto');
                    assert.equal(layout.note, 'shown smaller: ×1 does not fit this window');
                } else {
                    assert.equal(layout.width, 400 * expected);
                    assert.notEqual(layout.rendering, 'auto', 'not sharp');
                    assert.equal(layout.note, expected < zoom ? `shown at ×${expected}: ×${
                                                                    zoom} does not fit this window`
                                                              : '');
                }
            }, name);
        }
    } finally {
        await browser.setViewport({width : 1280, height : 1000, deviceScaleFactor : 1});
    }
});

// An hour of 8-bit silence at 8000 samples a second: a 29 MB file that the browser would decode
// into well over 1024 MB of its own samples.
const hour = join(out, 'hour.wav');
{
    const frames = 3600 * 8000;
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + frames, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(1, 22);
    header.writeUInt32LE(8000, 24);
    header.writeUInt32LE(8000, 28);
    header.writeUInt16LE(1, 32);
    header.writeUInt16LE(8, 34);
    header.write('data', 36);
    header.writeUInt32LE(frames, 40);
    writeFileSync(hour, Buffer.concat([ header, Buffer.alloc(frames, 128) ]));
}
const tone = join(out, 'tone.wav');
writePcmWav(tone, {rate : 22050, channels : 1, frames : 22050},
            (i) => Math.round(Math.sin(i / 8) * 30000));

check('music too large for the page is refused before decoding; the music playing goes on',
      async (browser) => {
          await openLive(browser);
          await browser.chooseFile('audio-file', tone);
          await browser.waitFor(`${text('music-name')} === 'tone.wav'`, 'the tone');
          await browser.chooseFile('audio-file', hour);
          const message = await browser.measureUntil(text('music-message'), (shown) => {
              assert.match(shown, /^Cannot play hour\.wav: the music would take about \d+ MB, past the 1024 MB the page can hold\. tone\.wav goes on\.$/);
          }, 'the refusal');
          assert.ok(Number(/about (\d+) MB/.exec(message)[1]) > 1024, message);
          assert.equal(await browser.evaluate(text('music-name')), 'tone.wav');
          assert.equal(await browser.evaluate(text('play')), 'Pause');
      });

check('a video after music that could not be opened: said so, the tune only as a choice', async (
                                                                                              browser) => {
    await openLive(browser);
    await browser.waitFor('document.body.dataset.videoFormats !== undefined', 'the encoders');
    const bogus = join(out, 'not-music.mp3');
    writeFileSync(bogus, 'these bytes are no sound at all\n'.repeat(100));
    const Offer = `[${text('video-message')}, ${text('video-go-on')},
                    document.getElementById('video-go-on').hidden]`;
    const refuseVideo = async () => {
        await browser.chooseFile('audio-file', bogus);
        await browser.waitFor(`${text('music-message')}.startsWith('Cannot play not-music.mp3')`,
                              'the music refused');
        await click(browser, 'make-video');
        await browser.measureUntil(Offer, ([message, offer, hidden]) => {
            assert.equal(message, 'No video: not-music.mp3 could not be opened, and the fountain ' +
                                      'follows the built-in tune instead. Open another file, or ' +
                                      'make the video of the built-in tune.');
            assert.equal(offer, 'Make it of the built-in tune');
            assert.equal(hidden, false);
        }, 'the refusal');
    };
    await refuseVideo();
    // Other music chosen withdraws the offer.
    await click(browser, 'use-tune');
    await browser.measureUntil(Offer, ([message, , hidden]) => {
        assert.equal(message, '');
        assert.equal(hidden, true);
    }, 'the offer withdrawn');
    await refuseVideo();
    assert.equal(await browser.evaluate('document.body.dataset.video'), undefined);
    if (!(await browser.evaluate('document.body.dataset.videoFormats'))) {
        console.log('  the tune chosen: skipped, this Chromium encodes no format');
        return;
    }
    // Chosen, the tune's video is made; cancelled, its progress line goes with it.
    await click(browser, 'video-go-on');
    await browser.waitFor('Number(document.body.dataset.videoFrames) > 0', 'the tune\'s video');
    assert.equal(await browser.evaluate("document.getElementById('video-go-on').hidden"), true);
    await click(browser, 'cancel-video');
    await browser.measureUntil(`[document.body.dataset.video, ${text('video-progress-line')}]`,
                       ([state, line]) => {
                           assert.equal(state, 'cancelled');
                           assert.equal(line, '');
                       }, 'the cancel');
});

await runPageChecks({testName : 'edges-test', browser : testedBrowser, checks, out});
