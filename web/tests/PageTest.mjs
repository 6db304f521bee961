// What the page's browser tests share: their options, the canvas's pixels, glowmote-render's
// stills to compare them with, sound files, and running a list of checks.
import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {decodePng} from './Png.mjs';

export function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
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
export async function canvasPixels(browser, id) {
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

// A 16-bit stereo PCM WAV file of `seconds`, both channels `sound(t)` (-1 to 1) at time t.
export function wavFile(path, rate, seconds, sound) {
    const frames = Math.round(seconds * rate);
    const data = Buffer.alloc(frames * 4);
    for (let i = 0; i < frames; ++i) {
        const value = Math.max(-32768, Math.min(32767, Math.round(sound(i / rate) * 32767)));
        data.writeInt16LE(value, 4 * i);
        data.writeInt16LE(value, 4 * i + 2);
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(2, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 4, 28);
    header.writeUInt16LE(4, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    writeFileSync(path, Buffer.concat([ header, data ]));
}

// Runs each check in turn against the browser, prints each result and returns the failures.
export async function runChecks(browser, checks) {
    let failures = 0;
    for (const {name, body} of checks) {
        try {
            await body(browser);
            console.log(`ok: ${name}`);
        } catch (error) {
            ++failures;
            console.log(`FAILED: ${name}\n  ${error.stack ?? error}`);
        }
    }
    console.log(failures === 0 ? `all ${checks.length} passed` : `${failures} failed`);
    return failures;
}
