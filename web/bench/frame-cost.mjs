// The page's frame cost in headless Chromium: the mean time of one frame (the plug-in's frame step
// in WebAssembly, the picture handed to the canvas), the frame step alone, and the frames per
// second the live page keeps,
// with the shipped settings and with a full pool (8000 live particles, kept full by SizeDecay 0).
// Figures, not a test: compare rows of one run, since a shared machine's load moves them all.
//
// node frame-cost.mjs --page build/web/glowmote-studio.html [--chromium PATH] [--seconds 5]
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Browser} from '../../tests/web/Browser.mjs';

function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}

const pageUrl = pathToFileURL(resolve(option('page', 'build/web/glowmote-studio.html'))).href;
const chromium = option('chromium', '') || process.env.GLOWMOTE_CHROMIUM || 'chromium';
const seconds = Number(option('seconds', '5'));

const runs = [
    {name : 'shipped settings', query : ''},
    {name : 'full pool (SizeDecay 0)', query : '?settings=0.2,0,1.4,1.0,0.0,0.1,2', fill : true},
];

const browser = await Browser.launch(chromium);
try {
    await browser.send('Emulation.setDeviceMetricsOverride',
                       {width : 1280, height : 1000, deviceScaleFactor : 1, mobile : false});
    console.log('run                        live   ms/frame   frames/s');
    for (const run of runs) {
        await browser.navigate(pageUrl + run.query);
        await browser.waitFor(
            "document.body.dataset.state === 'live' && Number(document.body.dataset.frames) > 10",
            'the live page');
        if (run.fill) {
            // Launches at three a frame fill the pool in 2667 frames; run them at once, at the
            // page's clock, so that the live frames go on from there.
            await browser.evaluate(`(() => {
        for (let k = 0; k < 2700; ++k) {
          glowmoteStudio.stepLive(Math.floor(performance.now()) >>> 0);
        }
      })()`);
        }
        // Settle, then count.
        await new Promise((done) => setTimeout(done, 1000));
        const result = await browser.evaluate(`new Promise((done) => {
      const fountain = glowmoteStudio.fountain;
      const frames = fountain.frames;
      const costs = [];
      const began = performance.now();
      const sample = () => {
        costs.push(fountain.costs[fountain.costs.length - 1]);
        if (performance.now() - began < ${seconds * 1000}) {
          requestAnimationFrame(sample);
        } else {
          const elapsed = (performance.now() - began) / 1000;
          done({ live: Number(document.body.dataset.live),
                 cost: costs.reduce((a, b) => a + b, 0) / costs.length,
                 worst: Math.max(...costs),
                 fps: (fountain.frames - frames) / elapsed });
        }
      };
      requestAnimationFrame(sample);
    })`);
        // The frame step alone, without the canvas: frames one after another, 16 ms apart.
        const step = await browser.evaluate(`(() => {
      let tick = Math.floor(performance.now()) >>> 0;
      const began = performance.now();
      for (let k = 0; k < 300; ++k) {
        tick = (tick + 16) >>> 0;
        glowmoteStudio.stepLive(tick);
      }
      return (performance.now() - began) / 300;
    })()`);
        console.log(`${run.name.padEnd(26)} ${String(result.live).padStart(5)}   ${
            result.cost.toFixed(2).padStart(
                8)}   ${result.fps.toFixed(1).padStart(8)}   (frame step alone ${
            step.toFixed(2)} ms, worst frame ${result.worst.toFixed(2)} ms)`);
    }
} finally {
    await browser.close();
}
