// What the page's browser tests share: their command line, the browser they run in,
// glowmote-render's stills to compare with, the canvas's pixels, and running a list of checks in
// one browser.
//
// A test script takes --page (the page), --render (a native glowmote-render), --browser
// chromium|firefox (Chromium unless told), --chromium PATH or --firefox PATH, and --out DIR, and
// any options of its own.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Browser} from './Browser.mjs';
import {Firefox} from './Firefox.mjs';
import {decodePng} from './Png.mjs';

export function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}

// The common options, checked; the output folder made anew.
export function pageTestOptions(testName) {
    const pagePath = resolve(option('page', ''));
    const render = option('render', '');
    const browserName = option('browser', 'chromium');
    const out = resolve(option('out', testName));
    if (!existsSync(pagePath) || !render || !existsSync(render)) {
        console.error(`${testName}: needs --page (the page) and --render (a native ` +
                      `glowmote-render); got ${pagePath}, ${render}`);
        process.exit(2);
    }
    if (!Object.hasOwn(Browsers, browserName)) {
        console.error(`${testName}: --browser is chromium or firefox, not ${browserName}`);
        process.exit(2);
    }
    const {environment, program} = Browsers[browserName];
    const browser = {
        name : browserName,
        executable : option(browserName, '') || process.env[environment] || program
    };
    rmSync(out, {recursive : true, force : true});
    mkdirSync(out, {recursive : true});
    return {pageUrl : pathToFileURL(pagePath).href, render, browser, out};
}

// The browsers the tests run in: where to find each, and how to start it with a fake sound input.
const Browsers = {
    chromium : {
        environment : 'GLOWMOTE_CHROMIUM',
        program : 'chromium',
        launch : async (executable, {fakeInputFile, microphoneRefused}) => {
            const args = [];
            if (fakeInputFile || microphoneRefused) {
                args.push('--use-fake-device-for-media-stream');
            }
            if (fakeInputFile) {
                args.push('--use-fake-ui-for-media-stream',
                          `--use-file-for-fake-audio-capture=${fakeInputFile}`);
            }
            const browser = await Browser.launch(executable, args);
            if (microphoneRefused) {
                await browser.send('Browser.setPermission',
                                   {permission : {name : 'microphone'}, setting : 'denied'}, null);
            }
            return browser;
        },
    },
    firefox : {
        environment : 'GLOWMOTE_FIREFOX',
        program : 'firefox-esr',
        // Firefox's fake input is a tone of its own: it plays no file.
        launch : (executable, {fakeInputFile, microphoneRefused}) => Firefox.launch(executable, {
            preferences : {
                'media.navigator.streams.fake' : Boolean(fakeInputFile || microphoneRefused),
                'media.navigator.permission.disabled' : Boolean(fakeInputFile),
                ...(microphoneRefused ? {'permissions.default.microphone' : 2} : {}),
            }
        }),
    },
};

// Starts the browser of `pageTestOptions`: with `fakeInputFile`, its fake sound input (fed from
// that WAV file where the browser can) is granted at once; with `microphoneRefused`, there is an
// input the page is refused.
export function launchBrowser(browser, {fakeInputFile = null, microphoneRefused = false} = {}) {
    return Browsers[browser.name].launch(browser.executable, {fakeInputFile, microphoneRefused});
}

// Thrown by a check that cannot run in this browser, with the reason; the check counts as
// skipped, and the reason is printed.
export class SkipCheck extends Error {}
export function skipCheck(reason) { throw new SkipCheck(reason); }

// glowmote-render's still of the same frame, as RGBA; `settingsLines` become its settings file.
export function renderedFrame(render, out, {seed, fps, frame, settingsLines}) {
    const dir = join(out, `render-${seed}-${fps}-${frame}-${settingsLines ? 'file' : 'shipped'}`);
    const args = [
        '--seed', String(seed), '--fps', String(fps), '--frames', String(frame), '--every',
        String(frame), '--out', dir, '--quiet'
    ];
    if (settingsLines) {
        const file = `${dir}.txt`;
        writeFileSync(file, `${settingsLines.join('\r\n')}\r\n`);
        args.push('--settings', file);
    }
    execFileSync(render, args);
    return decodePng(readFileSync(join(dir, `frame-${String(frame).padStart(5, '0')}.png`)));
}

// The RGBA bytes of a canvas of the page.
export async function canvasPixels(browser, id = 'fountain') {
    return Buffer.from(await browser.evaluate(`(() => {
  const canvas = document.getElementById('${id}');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) {
    text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  }
  return btoa(text);
})()`),
                       'base64');
}

// Runs each check in turn in one browser, 1280 by 1000 pixels, and exits 0 when none fails; the
// browser's log at a failure goes into `out`. Every address the page asks for goes into
// `requested`. A check's `skip` names the browsers it cannot run in, each with the reason.
export async function runPageChecks({testName, browser : which, checks, requested = [], out}) {
    const browser = await launchBrowser(which);
    let failures = 0;
    let skipped = 0;
    try {
        await browser.onRequest((url) => requested.push(url));
        await browser.setViewport({width : 1280, height : 1000, deviceScaleFactor : 1});
        for (const {name, body, skip = {}} of checks) {
            try {
                if (skip[which.name]) {
                    throw new SkipCheck(skip[which.name]);
                }
                await body(browser);
                console.log(`ok: ${name}`);
            } catch (error) {
                if (error instanceof SkipCheck) {
                    ++skipped;
                    console.log(`skipped in ${which.name}: ${name}\n  ${error.message}`);
                    continue;
                }
                ++failures;
                console.log(`FAILED: ${name}\n  ${error.stack ?? error}`);
                if (out) {
                    // What the browser printed up to the failure, for the one who reads it.
                    writeFileSync(join(out, `browser-log-${failures}.txt`), browser.log);
                }
            }
        }
    } finally {
        await browser.close();
    }
    const ran = checks.length - skipped;
    const skips = skipped > 0 ? `, ${skipped} skipped` : '';
    console.log(failures === 0 ? `${testName} in ${which.name}: all ${ran} passed${skips}`
                               : `${testName} in ${which.name}: ${failures} failed${skips}`);
    process.exit(failures === 0 ? 0 : 1);
}
