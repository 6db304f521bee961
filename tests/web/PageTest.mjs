// What the page's browser tests share: their command line, glowmote-render's stills to compare
// with, the canvas's pixels, and running a list of checks in one browser.
//
// A test script takes --page (the page), --render (a native glowmote-render), --chromium PATH
// and --out DIR, and any options of its own.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Browser} from './Browser.mjs';
import {decodePng} from './Png.mjs';

export function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}

// The common options, checked; the output folder made anew.
export function pageTestOptions(testName) {
    const pagePath = resolve(option('page', ''));
    const render = option('render', '');
    const chromium = option('chromium', '') || process.env.GLOWMOTE_CHROMIUM || 'chromium';
    const out = resolve(option('out', testName));
    if (!existsSync(pagePath) || !render || !existsSync(render)) {
        console.error(`${testName}: needs --page (the page) and --render (a native ` +
                      `glowmote-render); got ${pagePath}, ${render}`);
        process.exit(2);
    }
    rmSync(out, {recursive : true, force : true});
    mkdirSync(out, {recursive : true});
    return {pageUrl : pathToFileURL(pagePath).href, render, chromium, out};
}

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

// Runs each check in turn in one browser, 1280 by 1000 pixels, and exits 0 when all pass. Every
// address the page asks for goes into `requested`.
export async function runPageChecks({testName, chromium, checks, requested = []}) {
    const browser = await Browser.launch(chromium);
    let failures = 0;
    try {
        browser.on('Network.requestWillBeSent', ({request}) => requested.push(request.url));
        await browser.send('Network.enable');
        await browser.send('Emulation.setDeviceMetricsOverride',
                           {width : 1280, height : 1000, deviceScaleFactor : 1, mobile : false});
        for (const {name, body} of checks) {
            try {
                await body(browser);
                console.log(`ok: ${name}`);
            } catch (error) {
                ++failures;
                console.log(`FAILED: ${name}\n  ${error.stack ?? error}`);
            }
        }
    } finally {
        await browser.close();
    }
    console.log(failures === 0 ? `${testName}: all ${checks.length} passed`
                               : `${testName}: ${failures} failed`);
    process.exit(failures === 0 ? 0 : 1);
}
