// How fast the page makes a video, beside the native glowmote-render --video: a 30 s song at 60
// frames per second, ×1 and ×3, H.264 (MP4) and VP9 (WebM), each run's wall time from the press
// of make-video to the finished download, and as a share of the song's length. Figures, not a
// test: compare rows of one run, since a shared machine's load moves them all.
//
// node video-speed.mjs --page build/web/glowmote-studio.html
//                      --render build/native/tools/render/glowmote-render [--chromium PATH]
//                      [--seconds 30] [--out DIR]
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, rmSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Browser} from '../../tests/web/Browser.mjs';
import {writeWav} from '../../tests/web/TestMusic.mjs';

function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}

const pageUrl = pathToFileURL(resolve(option('page', 'build/web/glowmote-studio.html'))).href;
const render = option('render', '');
const chromium = option('chromium', '') || process.env.GLOWMOTE_CHROMIUM || 'chromium';
const seconds = Number(option('seconds', '30'));
const out = resolve(option('out', 'video-speed'));
rmSync(out, {recursive : true, force : true});
mkdirSync(out, {recursive : true});
const song = join(out, 'song.wav');
writeWav(song, seconds);

const runs = [];
for (const format of ['mp4', 'webm']) {
    for (const scale of [1, 3]) {
        runs.push({format, scale});
    }
}

const row = (what, wall) => console.log(`${what.padEnd(34)} ${wall.toFixed(2).padStart(7)} s   ${
    (wall / seconds).toFixed(2).padStart(5)} of the song's length`);

console.log(`${seconds} s song at 60 frames per second`);
const browser = await Browser.launch(chromium);
try {
    for (const {format, scale} of runs) {
        const downloads = join(out, `${format}-${scale}`);
        mkdirSync(downloads, {recursive : true});
        await browser.send('Browser.setDownloadBehavior',
                           {behavior : 'allow', downloadPath : downloads}, null);
        await browser.navigate(pageUrl);
        await browser.waitFor("document.body.dataset.state === 'live'", 'the live page');
        await browser.waitFor('document.body.dataset.videoFormats !== undefined', 'the encoders');
        if (!(await browser.evaluate('document.body.dataset.videoFormats')).includes(format)) {
            console.log(`page ${format} ×${scale}: not offered by this Chromium`);
            continue;
        }
        await browser.chooseFile('audio-file', song);
        await browser.waitFor("document.getElementById('music-name').textContent === 'song.wav'",
                              'the music');
        await browser.evaluate(`(() => {
  for (const [id, value] of [['video-format', '${format}'], ['video-size', '${scale}']]) {
    const e = document.getElementById(id);
    e.value = value;
    e.dispatchEvent(new Event('change'));
  }
})()`);
        const began = Date.now();
        await browser.evaluate("document.getElementById('make-video').click()");
        const saved = join(downloads, `song.${format}`);
        while (!existsSync(saved)) {
            await new Promise((done) => setTimeout(done, 20));
        }
        await browser.waitFor("document.body.dataset.video === 'done'", 'the video', 600000);
        row(`page ${format === 'mp4' ? 'H.264' : 'VP9'} ×${scale}`, (Date.now() - began) / 1000);
    }
} finally {
    await browser.close();
}
if (render) {
    for (const {format, scale} of runs) {
        const began = Date.now();
        execFileSync(render, [
            '--audio', song, '--fps', '60', '--video', join(out, `native-${scale}.${format}`),
            '--video-scale', String(scale), '--quiet'
        ]);
        row(`glowmote-render ${format === 'mp4' ? 'H.264' : 'VP9'} ×${scale}`,
            (Date.now() - began) / 1000);
    }
}
