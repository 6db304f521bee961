// The page as a visualizer for whatever plays, in headless Chromium or Firefox: listening to a
// sound input (the browser's fake capture device, in Chromium fed from a file), a refused input,
// full screen, the bare view for streaming, and the Looks panel, against the native
// glowmote-render. Also leaves a picture of the Looks panel for the README.
//
// node live-test.mjs --page build/web/glowmote-studio.html --render glowmote-render
//                    --looks data/looks [--browser chromium|firefox]
//                    [--chromium PATH | --firefox PATH] --out DIR
import assert from 'node:assert/strict';
import {readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {
    canvasPixels,
    launchBrowser,
    option,
    pageTestOptions,
    renderedFrame,
    runPageChecks
} from './PageTest.mjs';
import {writePcmWav} from './TestMusic.mjs';

const {pageUrl, render, browser : testedBrowser, out} = pageTestOptions('live-test');
const looksDir = resolve(option('looks', 'data/looks'));
const text = (id) => `document.getElementById('${id}').textContent`;

// Music for the fake input: a bass line and chords with a beat, near full scale, and silence.
const rate = 48000;
const music = {rate, channels : 2, frames : 4 * rate};
const loud = join(out, 'loud-music.wav');
writePcmWav(loud, music, (i) => {
    const t = i / rate;
    const beat = Math.exp(-8 * (t % 0.5));
    const bass = Math.sin(2 * Math.PI * (t % 2 < 1 ? 55 : 73.4) * t);
    const chord = [ 220, 277.2, 329.6 ].reduce((sum, f) => sum + Math.sin(2 * Math.PI * f * t), 0);
    return Math.round(Math.max(-1, Math.min(1, 0.55 * beat * bass + 0.25 * chord)) * 32767);
});
const silent = join(out, 'silence.wav');
writePcmWav(silent, music, () => 0);

// The canvas's mean brightness (all three channels, 0 to 255) over about three seconds.
async function meanBrightness(browser) {
    let sum = 0;
    let count = 0;
    for (let k = 0; k < 15; ++k) {
        await new Promise((done) => setTimeout(done, 200));
        const pixels = await canvasPixels(browser);
        for (let i = 0; i < pixels.length; i += 4) {
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        }
        count += (pixels.length / 4) * 3;
    }
    return sum / count;
}

async function openLive(browser, query = '') {
    await browser.navigate(`${pageUrl}${query}`);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
}

async function listenedBrightness(file) {
    const browser = await launchBrowser(testedBrowser, {fakeInputFile : file});
    try {
        await openLive(browser);
        await browser.evaluate("document.getElementById('listen').click()");
        await browser.waitFor("document.body.dataset.input === 'listening'", 'listening');
        const status = await browser.evaluate(text('input-status'));
        const devices = await browser.evaluate(
            "[...document.getElementById('input-device').options].map((o) => o.textContent)");
        return {status, devices, brightness : await meanBrightness(browser)};
    } finally {
        await browser.close();
    }
}

const checks = [];
const check = (name, body, skip) => checks.push({name, body, skip});
// Firefox's fake input is one device playing a tone of its own.
const OneFakeTone = {
    firefox : 'Firefox\'s fake input is one device with a tone of its own: ' +
                  'it plays no file, loud or silent'
};

check('listening to the fake input: it is named, the music waits, Stop listening brings it back',
      async () => {
          const browser = await launchBrowser(testedBrowser, {fakeInputFile : loud});
          try {
              await openLive(browser);
              await browser.evaluate("document.getElementById('listen').click()");
              await browser.waitFor("document.body.dataset.input === 'listening'", 'listening');
              const frames = Number(await browser.evaluate('document.body.dataset.frames'));
              const devices = await browser.evaluate(
                  "[...document.getElementById('input-device').options].map((o) => o.textContent)");
              assert.ok(devices.length > 0 && devices.every((name) => name.length > 0),
                        `inputs listed: ${devices}`);
              const status = await browser.evaluate(text('input-status'));
              assert.ok(devices.some((name) => status === `Listening to ${name}`), status);
              assert.equal(await browser.evaluate(text('play')), 'Play', 'the music did not wait');
              assert.equal(await browser.evaluate(text('listen')), 'Stop listening');
              await browser.waitFor(`Number(document.body.dataset.frames) > ${frames + 30}`,
                                    'the fountain while listening');
              await browser.evaluate("document.getElementById('listen').click()");
              await browser.waitFor("document.body.dataset.input === 'off'", 'stopped');
              assert.equal(await browser.evaluate(text('play')), 'Pause', 'the music is not back');
          } finally {
              await browser.close();
          }
      });

check('a loud input and a silent one give clearly different fountains', async () => {
    const music = await listenedBrightness(loud);
    const quiet = await listenedBrightness(silent);
    for (const run of [music, quiet]) {
        assert.equal(run.status, 'Listening to Fake Default Audio Input');
        assert.ok(run.devices.includes('Fake Audio Input 1'), `inputs listed: ${run.devices}`);
    }
    console.log(`  mean brightness: music ${music.brightness.toFixed(2)}, silence ${
        quiet.brightness.toFixed(2)}`);
    assert.ok(music.brightness > 1.5 * quiet.brightness,
              `music ${music.brightness} is not clearly brighter than silence ${quiet.brightness}`);
}, OneFakeTone);

check('an input chosen by its label, switched in the list, and stopped', async () => {
    const browser = await launchBrowser(testedBrowser, {fakeInputFile : loud});
    try {
        await openLive(browser, '?input=listen&device=Input%202');
        await browser.waitFor("document.body.dataset.input === 'listening'", 'listening at once');
        assert.equal(await browser.evaluate(text('input-status')),
                     'Listening to Fake Audio Input 2');
        // The music waits while the page listens, so the input does not hear it.
        assert.equal(await browser.evaluate(text('play')), 'Play');
        await browser.evaluate(`(() => {
            const select = document.getElementById('input-device');
            select.value = [...select.options].find((o) => o.textContent === 'Fake Audio Input 1').value;
            select.dispatchEvent(new Event('change'));
        })()`);
        await browser.waitFor(`${text('input-status')} === 'Listening to Fake Audio Input 1'`,
                              'the other input');
        await browser.evaluate("document.getElementById('listen').click()");
        await browser.waitFor("document.body.dataset.input === 'off'", 'stopped');
        assert.equal(await browser.evaluate(text('play')), 'Pause', 'the music did not go on');

        // An input that goes away (unplugged, or its device taken): the music comes back.
        await browser.evaluate(`(() => {
            const ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
            navigator.mediaDevices.getUserMedia = async (constraints) =>
                (window.lastInput = await ask(constraints));
            document.getElementById('listen').click();
        })()`);
        await browser.waitFor("document.body.dataset.input === 'listening'", 'listening again');
        await browser.evaluate(
            "window.lastInput.getAudioTracks()[0].dispatchEvent(new Event('ended'))");
        await browser.waitFor("document.body.dataset.input === 'failed'", 'the input gone');
        assert.equal(await browser.evaluate(text('input-status')),
                     'The sound input Fake Audio Input 1 went away. The built-in tune goes on.');
        assert.equal(await browser.evaluate(text('play')), 'Pause');
    } finally {
        await browser.close();
    }
}, OneFakeTone);

check('a refused input gives its message, and the built-in tune goes on', async () => {
    const browser = await launchBrowser(testedBrowser, {microphoneRefused : true});
    try {
        await openLive(browser);
        await browser.evaluate("document.getElementById('listen').click()");
        await browser.waitFor("document.body.dataset.input === 'failed'", 'the refusal');
        assert.equal(await browser.evaluate(text('input-status')),
                     'The browser was not allowed to use a sound input. The built-in tune goes on.');
        assert.equal(await browser.evaluate(text('music-name')), 'the built-in tune');
        assert.equal(await browser.evaluate(text('play')), 'Pause');
        const frames = Number(await browser.evaluate('document.body.dataset.frames'));
        await browser.waitFor(`Number(document.body.dataset.frames) > ${frames + 10}`,
                              'more frames');
    } finally {
        await browser.close();
    }
});

// The canvas alone on black, at a whole scale that fits, centred; nothing else shows or scrolls.
const BareLayout = `(() => {
  const canvas = document.getElementById('fountain');
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  const others = [...document.body.querySelectorAll('*')].filter((e) => {
    if (e === canvas || e.contains(canvas) || e.tagName === 'SCRIPT') return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  }).map((e) => e.id || e.tagName);
  return {
    width: innerWidth, height: innerHeight, ratio,
    scaleX: box.width * ratio / 400, scaleY: box.height * ratio / 300,
    left: box.left, right: innerWidth - box.right, top: box.top, bottom: innerHeight - box.bottom,
    others, text: document.body.innerText.trim(),
    scrolls: document.documentElement.scrollWidth > innerWidth ||
             document.documentElement.scrollHeight > innerHeight,
    background: getComputedStyle(document.body).backgroundColor,
  };
})()`;

// The window's size is measured with the layout: full screen and emulated sizes reach the page
// a frame or more after the call that asks for them.
function assertFitted(layout, width, height, ratio) {
    assert.deepEqual([ layout.width, layout.height, layout.ratio ], [ width, height, ratio ],
                     'the window has not its size yet');
    const scale = Math.max(1, Math.floor(Math.min((width * ratio) / 400, (height * ratio) / 300)));
    assert.equal(layout.scaleX, scale, `scale in ${width} by ${height} at ${ratio}`);
    assert.equal(layout.scaleY, scale);
    assert.ok(Math.abs(layout.left - layout.right) <= 1 && Math.abs(layout.top - layout.bottom) <= 1,
              `not centred: ${JSON.stringify(layout)}`);
}

check('the bare view shows the canvas alone, at a whole scale, in two window sizes', async (
                                                                                          browser) => {
    for (const [width, height, ratio] of [[ 1000, 700, 1 ], [ 1700, 500, 2 ]]) {
        await browser.setViewport({width, height, deviceScaleFactor : ratio});
        await openLive(browser, '?view=bare&seed=7');
        await browser.measureUntil(BareLayout, (layout) => {
            assertFitted(layout, width, height, ratio);
            assert.deepEqual(layout.others, []);
            assert.equal(layout.text, '');
            assert.equal(layout.scrolls, false);
            assert.equal(layout.background, 'rgb(0, 0, 0)');
        }, `the bare view in ${width} by ${height}`);
    }
    await browser.setViewport(null);
});

check('full screen: the button and the F key, a whole scale on black, Escape leaves', async (
                                                                                            browser) => {
    await openLive(browser);
    const [x, y] = await browser.evaluate(`(() => {
        const button = document.getElementById('full-screen');
        button.scrollIntoView({block : 'center'});
        const r = button.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    await browser.click(x, y);
    await browser.waitFor("document.fullscreenElement?.id === 'canvas-frame'", 'full screen');
    // The element is full screen at once; the window's new size, the page's answer to it and the
    // layout come frames later.
    await browser.measureUntil(BareLayout, (layout) => {
        assertFitted(layout, layout.width, layout.height, layout.ratio);
    }, 'the full-screen layout');
    for (const [key, wanted] of [[ 'Escape', 'null' ], [ 'f', "'canvas-frame'" ],
                                 [ 'Escape', 'null' ]]) {
        await browser.pressKey(key);
        await browser.waitFor(`(document.fullscreenElement?.id ?? null) === ${wanted}`, key);
    }
    // Back in the page, the canvas is at its zoom again.
    await browser.measureUntil("document.getElementById('fountain').getBoundingClientRect().width",
                               (width) => assert.equal(width, 400), 'the page\'s layout again');
}, {firefox : 'headless Firefox refuses full screen: its window never has the focus'});

const lookNames = readdirSync(looksDir).filter((name) => name.endsWith('.txt')).sort();

check('the bare view of a look\'s still equals glowmote-render\'s frame with that look\'s file',
      async (browser) => {
          const look = 'fireworks';
          const lines = readFileSync(join(looksDir, `${look}.txt`), 'latin1').split('\r\n');
          const expected =
              renderedFrame(render, out, {seed : 1, fps : 60, frame : 240, settingsLines : lines});
          await browser.navigate(`${pageUrl}?view=bare&look=${look}&seed=1&fps=60&frame=240`);
          await browser.waitFor("document.body.dataset.state === 'still-ready'", 'the still',
                                60000);
          const shown = await canvasPixels(browser);
          assert.ok(shown.equals(expected.rgba), 'pixels differ from glowmote-render\'s');
      });

check('the Looks panel: every look a live picture; choosing one, or ?look=, loads its file',
      async (browser) => {
          await browser.setViewport({width : 1280, height : 1000, deviceScaleFactor : 1});
          await openLive(browser);
          const names = await browser.evaluate(
              "[...document.querySelectorAll('#look-list button')].map((b) => b.textContent)");
          assert.deepEqual(names, lookNames.map((name) => name.replace(/\.txt$/, '')));
          await browser.evaluate("document.getElementById('looks').scrollIntoView()");
          await browser.waitFor('Number(document.body.dataset.previewFrames) > 400', 'previews');
          // Every preview draws, and each is unlike the others.
          const pictures = await browser.evaluate(`[...document.querySelectorAll('#look-list canvas')]
              .map((c) => { const d = c.getContext('2d').getImageData(0, 0, 400, 300).data;
                            let lit = 0; for (let i = 0; i < d.length; i += 4) lit += d[i] + d[i+1] + d[i+2] > 0;
                            return lit; })`);
          assert.ok(pictures.every((lit) => lit > 200), `previews drawn: ${pictures}`);
          const box = await browser.evaluate(`(() => { const r = document.getElementById('looks')
              .getBoundingClientRect(); return {x: r.x + scrollX, y: r.y + scrollY,
              width: r.width, height: r.height}; })()`);
          writeFileSync(join(out, 'glowmote-looks.png'), await browser.screenshot(box));

          await browser.evaluate(
              "document.getElementById('look-rain').click()");
          const fields = `[0, 1, 2, 3, 4, 5, 6].map((line) =>
              document.getElementById('value-' + line).value)`;
          const rainValues = [ '0.15', '0.6', '10', '0.3', '0', '0.8', '1' ];
          assert.deepEqual(await browser.evaluate(fields), rainValues);
          assert.match(await browser.evaluate(text('settings-message')),
                       /^Opened the look rain \(glowmote-looks\/rain\.txt\): /);
          assert.match(await browser.evaluate(text('file-explanation')),
                       /^line 1 \(Gravity\): "0\.15" gives 0\.15 \(well-formed\)/);

          await openLive(browser, '?look=rain');
          assert.deepEqual(await browser.evaluate(fields), rainValues);
          await browser.setViewport(null);
      });

check('an unknown look is refused with the banner', async (browser) => {
    await browser.navigate(`${pageUrl}?look=nosuchlook&seed=1&fps=60&frame=240`);
    await browser.waitFor("document.body.dataset.state === 'still-refused'", 'the refusal');
    assert.match(await browser.evaluate(text('still-banner')),
                 /there is no look named "nosuchlook"; the looks are embers, /);
});

await runPageChecks({testName : 'live-test', browser : testedBrowser, checks, out});
