// The page in headless Chromium or Firefox, against the native glowmote-render: the still mode's
// pixels, values that change the picture, settings files opened, refused and saved, and audio the
// browser cannot decode. Also leaves a screenshot of the page for the README.
//
// node studio-test.mjs --page build/web/glowmote-studio.html --render glowmote-render
//                      [--browser chromium|firefox] [--chromium PATH | --firefox PATH] --out DIR
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {canvasPixels, pageTestOptions, renderedFrame, runPageChecks} from './PageTest.mjs';
import {writePcmWav} from './TestMusic.mjs';

const {pageUrl, render, browser : testedBrowser, out} = pageTestOptions('studio-test');

function differingPixels(a, b) {
    let count = 0;
    for (let i = 0; i < a.length; i += 4) {
        if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] ||
            a[i + 3] !== b[i + 3]) {
            ++count;
        }
    }
    return count;
}

async function openStill(browser, query) {
    await browser.navigate(`${pageUrl}?${query}`);
    await browser.waitFor("document.body.dataset.state === 'still-ready'", `the still ${query}`,
                          60000);
}

async function typeInto(browser, id, text) {
    await browser.evaluate(
        `(() => { const e = document.getElementById('${id}'); e.focus(); e.select(); })()`);
    await browser.typeText(text);
}

const fieldTexts =
    `[0, 1, 2, 3, 4, 5, 6].map((line) => document.getElementById('value-' + line).value)`;
const text = (id) => `document.getElementById('${id}').textContent`;

const checks = [];
function check(name, body, skip) { checks.push({name, body, skip}); }
// WebDriver BiDi has no way to drag a file from outside the browser.
const NoFileDrops = {
    firefox : 'WebDriver BiDi cannot drop files from outside the browser'
};

check('the still mode equals glowmote-render\'s frame, with the shipped settings', async (
                                                                                       browser) => {
    const expected = renderedFrame(render, out, {seed : 1, fps : 60, frame : 240});
    await openStill(browser, 'seed=1&fps=60&frame=240');
    const shown = await canvasPixels(browser);
    assert.equal(shown.length, expected.rgba.length);
    assert.equal(differingPixels(shown, expected.rgba), 0, 'pixels differ from glowmote-render\'s');
    assert.ok(differingPixels(shown, Buffer.alloc(shown.length)) > 1000,
              'the frame is mostly black');
});

check('the still mode equals glowmote-render\'s frame, with other settings', async (browser) => {
    // Falling upward, slow decay, springy bounces, random styles, a drift that sways fast.
    const lines = [ '-0.15', '0.9', '0.8', '7.5', '-4', '0.75', '3' ];
    const expected = renderedFrame(render, out, {seed : 20261218, fps : 50, frame : 333, settingsLines : lines});
    await openStill(browser, `seed=20261218&fps=50&frame=333&settings=${lines.join(',')}`);
    assert.equal(differingPixels(await canvasPixels(browser), expected.rgba), 0);
});

check('a still that glowmote-render would refuse is refused with its message', async (browser) => {
    await browser.navigate(`${pageUrl}?seed=1&fps=0&frame=240`);
    await browser.waitFor("document.body.dataset.state === 'still-refused'", 'the refusal');
    assert.match(await browser.evaluate(text('still-banner')), /would refuse: .*--fps/);
});

check('a still whose settings= holds other than seven values is refused with the banner', async (
                                                                                          browser) => {
    for (const [values, count] of [[ '0.2,1.5,1.4,1.0,0.0', '5 values' ],
                                   [ '0.2,1.5,1.4,1.0,0.0,0.1,2,9', '8 values' ],
                                   [ '', '0 values' ]]) {
        await browser.navigate(`${pageUrl}?seed=1&fps=60&frame=240&settings=${values}`);
        await browser.waitFor("document.body.dataset.state === 'still-refused'",
                              `the refusal of ${count}`);
        assert.match(await browser.evaluate(text('still-banner')),
                     new RegExp(`^This link cannot be shown as it asks: settings= holds ${
                         count}, not seven, one for each line of glowmote\\.txt\\.$`));
    }
});

check('moving a value changes the picture, from the keyboard', async (browser) => {
    await openStill(browser, 'seed=1&fps=60&frame=240');
    const before = await canvasPixels(browser);
    await typeInto(browser, 'value-0', '-0.3');
    await browser.waitFor("document.body.dataset.state === 'still-ready'", 'the still again');
    const typed = await canvasPixels(browser);
    assert.ok(differingPixels(before, typed) > 1000, 'a new Gravity left the picture as it was');
    assert.match(await browser.evaluate(text('account-0')), /"-0\.3" gives -0\.3 \(well-formed\)/);

    await browser.evaluate("document.getElementById('slider-2').focus()");
    await browser.pressKey('ArrowRight');
    await browser.waitFor("document.getElementById('value-2').value === '1.45'", 'the slider step');
    await browser.waitFor("document.body.dataset.state === 'still-ready'",
                          'the still after the slider');
    assert.ok(differingPixels(typed, await canvasPixels(browser)) > 100,
              'the slider changed nothing');
});

check('an opened file with a tab remark and a decimal comma shows their warnings', async (
                                                                                       browser) => {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    const file = join(out, 'spoiled-glowmote.txt');
    writeFileSync(
        file, '0.2\tgravity\r\n1,5 size lost\r\n1.4 bounce\r\n1.0\r\n0.0\r\n0.1\r\n7 style\r\n');
    await browser.chooseFile('settings-file', file);
    await browser.waitFor(`${text('settings-message')}.startsWith('Opened')`, 'the opened file');
    assert.deepEqual(await browser.evaluate(fieldTexts), [ '2', '1', '1.4', '1', '0', '0.1', '7' ]);
    assert.match(await browser.evaluate(text('account-0')),
                 /"0\.2\\tgravity" gives 2 \(malformed\)/);
    assert.match(await browser.evaluate(text('warnings-0')), /a tab does not end the value text/);
    assert.match(await browser.evaluate(text('warnings-1')),
                 /a decimal comma is not a decimal point/);
    assert.match(await browser.evaluate(text('warnings-6')), /SpriteStyle outside 0 to 3/);
    assert.match(await browser.evaluate(text('file-explanation')), /^line 1 \(Gravity\): /);
});

check('a settings file dropped on the page is opened', async (browser) => {
    await browser.navigate(pageUrl);
    await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
    const file = join(out, 'dropped', 'glowmote.txt');
    mkdirSync(join(out, 'dropped'), {recursive : true});
    writeFileSync(file, '0.5 gravity\n2.5\n');
    await browser.dropFiles(600, 300, [ file ]);
    await browser.waitFor(`${text('settings-message')}.startsWith('Opened glowmote.txt')`,
                          'the dropped file');
    assert.deepEqual(await browser.evaluate(fieldTexts), [ '0.5', '2.5', '0', '0', '0', '0', '0' ]);
    assert.match(await browser.evaluate(text('warnings-2')), /BounceDivisor 0 divides by zero/);
}, NoFileDrops);

// A folder where the file should be: dropped, the plug-in's platform would refuse to read it;
// through the picker, the browser finds no file to read.
const RefusedWays = [
    {
        name : 'picked',
        give : (browser, folder) => browser.chooseFile('settings-file', folder),
        message : 'File not found',
        skip : {firefox : 'Firefox gives a file input no folder (input.setFiles refuses one)'},
    },
    {
        name : 'dropped',
        give : (browser, folder) => browser.dropFiles(600, 300, [ folder ]),
        message : 'File access denied',
        skip : NoFileDrops,
    },
];
for (const way of RefusedWays) {
    check(`a file the plug-in would refuse, ${way.name}, shows its message and changes nothing`,
          async (browser) => {
              await browser.navigate(pageUrl);
              await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
              await typeInto(browser, 'value-3', '2.5');
              const before = await browser.evaluate(fieldTexts);
              const folder = join(out, 'a-folder.txt');
              mkdirSync(folder, {recursive : true});
              await browser.evaluate(
                  "document.getElementById('settings-message').textContent = ''");
              await way.give(browser, folder);
              await browser.waitFor(`${text('settings-message')}.length > 0`, 'the message');
              assert.equal(await browser.evaluate(text('settings-message')),
                           `The plug-in would not start with this file: ${
                               way.message}\na-folder.txt. Nothing was changed.`);
              assert.deepEqual(await browser.evaluate(fieldTexts), before);
          }, way.skip);
}

check('the saved file is the plug-in\'s format and reads back to the values shown',
      async (browser) => {
          await browser.navigate(pageUrl);
          await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
          const downloads = join(out, 'downloads');
          mkdirSync(downloads, {recursive : true});
          await browser.allowDownloads(downloads);
          // Odd values: the nearest doubles of long decimals, extremes, a negative zero,
          // hexadecimal.
          const typed = [
              '0.1e-7', '-0', '123456789.123456789123', '1e308', '0.30000000000000004444',
              '-2.2250738585072014e-308', '0x7fffffff'
          ];
          for (let line = 0; line < 7; ++line) {
              await typeInto(browser, `value-${line}`, typed[line]);
          }
          const shown = await browser.evaluate(`[0, 1, 2, 3, 4, 5, 6].map((line) =>
    document.getElementById('account-' + line).textContent.match(/ gives (\\S+) /)[1])`);
          await browser.evaluate("document.getElementById('save').click()");
          const saved = join(downloads, 'glowmote.txt');
          const until = Date.now() + 15000;
          while (!existsSync(saved) && Date.now() < until) {
              await new Promise((done) => setTimeout(done, 50));
          }
          const bytes = readFileSync(saved, 'latin1');
          const lines = bytes.split('\r\n');
          assert.equal(lines.length, 8, 'seven lines, each ending in CR LF');
          assert.equal(lines[7], '');
          assert.ok(!/[^\r]\n/.test(bytes), 'a bare line feed');
          const remarks = [
              'gravity', 'size lost per time unit', 'bounce divisor', 'colour speed',
              'drift at start', 'drift rate', 'sprite style, 0 to 3'
          ];
          lines.slice(0, 7).forEach((line, k) =>
                                        assert.match(line, new RegExp(`^\\S+ ${remarks[k]}$`)));
          // The native parser reads the same numbers back, well-formed.
          // It exits 3 when a line has a warning, which odd values such as SizeDecay -0 give.
          const explained = spawnSync(render, [ '--explain-settings', saved ], {encoding : 'utf8'});
          assert.ok(explained.status === 0 || explained.status === 3, explained.stderr);
          const native = [...explained.stdout.matchAll(
              /^line \d \(\w+\): "([^"]*)" gives (\S+) \(([a-z-]+)\)$/gm) ];
          assert.equal(native.length, 7, explained.stdout);
          assert.deepEqual(native.map((m) => m[2]), shown);
          assert.deepEqual(native.map((m) => m[3]), Array(7).fill('well-formed'));
          assert.deepEqual(shown, [
              '1e-08', '-0', '123456789.12345679', '1e+308', '0.30000000000000004',
              '-2.2250738585072014e-308', '2147483647'
          ]);
      });

check(
    'an audio file the browser cannot decode gives a message; the built-in tune goes on',
    async (browser) => {
        await browser.navigate(pageUrl);
        await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
        const bogus = join(out, 'not-music.mp3');
        writeFileSync(bogus, 'these bytes are no sound at all\n'.repeat(100));
        await browser.chooseFile('audio-file', bogus);
        await browser.waitFor(`${text('music-message')}.length > 0`, 'the message');
        assert.match(
            await browser.evaluate(text('music-message')),
            /^Cannot play not-music\.mp3: the browser cannot decode it as audio .*The built-in tune goes on\.$/);
        assert.equal(await browser.evaluate(text('music-name')), 'the built-in tune');
        const frames = Number(await browser.evaluate('document.body.dataset.frames'));
        await browser.waitFor(`Number(document.body.dataset.frames) > ${frames + 10}`,
                              'more frames');

        // A file it can decode takes over.
        const wav = join(out, 'tone.wav');
        writePcmWav(wav, {rate : 22050, channels : 1, frames : 22050},
                    (i) => Math.round(Math.sin(i / 8) * 30000));
        await browser.chooseFile('audio-file', wav);
        await browser.waitFor(`${text('music-name')} === 'tone.wav'`, 'the decoded file');
    });

check('every control is reached from the keyboard, and nothing scrolls sideways at 200%',
      async (browser) => {
          await browser.setViewport({width : 640, height : 800, deviceScaleFactor : 2});
          await browser.navigate(pageUrl);
          await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
          // The emulated window reaches the page later; measured before, nothing would scroll.
          await browser.waitFor('innerWidth === 640 && devicePixelRatio === 2',
                                'the window at 640 by 800 and 200%');
          const reached = new Set();
          for (let k = 0; k < 100; ++k) {
              await browser.pressKey('Tab');
              reached.add(await browser.evaluate(
                  'document.activeElement.id || document.activeElement.name'));
          }
          for (const id of ['seed', 'start-again', 'full-screen', 'play', 'restart', 'mute',
                            'use-tune', 'open-audio', 'listen', 'look-rain', 'open-settings',
                            'save', 'shipped', 'zoom', 'sprite-style', 'slider-0', 'value-6']) {
              assert.ok(reached.has(id), `${id} is not reached with Tab`);
          }
          assert.ok(
              await browser.evaluate('document.documentElement.scrollWidth <= window.innerWidth'),
              'the page scrolls sideways at 200%');
          await browser.setViewport(null);
      });

check('screenshot of the live page', async (browser) => {
    await browser.setViewport({width : 1280, height : 1400, deviceScaleFactor : 1});
    await browser.navigate(pageUrl);
    await browser.waitFor('Number(document.body.dataset.frames) > 150', 'the fountain');
    writeFileSync(join(out, 'glowmote-studio.png'), await browser.screenshot());
    await browser.setViewport(null);
});

// The page works from disk alone: it asks for nothing but itself and what it makes.
const requested = [];
check('the page asked for nothing from the network', async () => {
    assert.deepEqual(requested.filter((url) => !/^(file|data|blob):/.test(url)), []);
    // Firefox tells of the page's data: addresses, not of the file itself.
    assert.ok(requested.some((url) => /^(file|data):/.test(url)), 'no address was heard of');
});

await runPageChecks({testName : 'studio-test', browser : testedBrowser, checks, requested, out});
