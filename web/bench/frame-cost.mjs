// The page's frame cost in a headless browser: the mean time of one frame (the plug-in's frame
// step in WebAssembly, the picture handed to the canvas), the frame step alone, and the frames per
// second the live page keeps, with the shipped settings and with a full pool (8000 live
// particles, kept full by SizeDecay 0). Several pages (an older build beside a newer one) are run
// in turn, round after round, and each row's median over the rounds is given with the machine's
// load: figures, not a test, since a shared machine's load moves them all. (In Firefox a run
// now and then costs about five times the others all through; a median of five rounds leaves
// it out.)
//
// node frame-cost.mjs --page build/web/glowmote-studio.html [--page OTHER.html]...
//                     [--browser chromium|firefox] [--chromium PATH] [--firefox PATH]
//                     [--rounds 1] [--seconds 5]
//
// Before and after, as last measured (the older page built in a worktree of 66b0674):
//   node web/bench/frame-cost.mjs --page /work/wt/page-base/build/web/glowmote-studio.html \
//     --page build/web/glowmote-studio.html --rounds 5 --browser chromium
import {loadavg} from 'node:os';
import {resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Browser} from '../../tests/web/Browser.mjs';
import {Firefox} from '../../tests/web/Firefox.mjs';

function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}

function options(name) {
    const values = [];
    process.argv.forEach((word, at) => {
        if (word === `--${name}` && process.argv[at + 1]) {
            values.push(process.argv[at + 1]);
        }
    });
    return values;
}

const pages = options('page');
if (pages.length === 0) {
    pages.push('build/web/glowmote-studio.html');
}
const browserName = option('browser', 'chromium');
if (browserName !== 'chromium' && browserName !== 'firefox') {
    console.error(`frame-cost: --browser is chromium or firefox, not ${browserName}`);
    process.exit(2);
}
const executable = option(browserName, '') ||
                   process.env[browserName === 'chromium' ? 'GLOWMOTE_CHROMIUM' : 'GLOWMOTE_FIREFOX'] ||
                   (browserName === 'chromium' ? 'chromium' : 'firefox-esr');
const seconds = Number(option('seconds', '5'));
const rounds = Number(option('rounds', '1'));

const runs = [
    {name : 'shipped settings', query : ''},
    {name : 'full pool (SizeDecay 0)', query : '?settings=0.2,0,1.4,1.0,0.0,0.1,2', fill : true},
];

// One page's run: {live, cost, worst, fps, step}.
async function measure(browser, pageUrl, run) {
    await browser.navigate(pageUrl + run.query);
    await browser.waitFor(
        "document.body.dataset.state === 'live' && Number(document.body.dataset.frames) > 10",
        'the live page');
    if (run.fill) {
        // Launches at three a frame fill the pool in 2667 frames; run them at once, at the page's
        // clock, so that the live frames go on from there.
        await browser.evaluate(`(() => {
      for (let k = 0; k < 2700; ++k) {
        glowmoteStudio.stepLive(Math.floor(performance.now()) >>> 0);
      }
    })()`);
    }
    // Settle, then count.
    await new Promise((done) => setTimeout(done, 1000));
    const live = await browser.evaluate(`new Promise((done) => {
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
    return {...live, step};
}

const median = (values) => {
    const sorted = values.slice().sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const load = () => loadavg().map((value) => value.toFixed(2)).join(' ');
const row = (page, run, r) => `${page.padEnd(4)} ${run.padEnd(24)} ${String(r.live).padStart(5)} ${
    r.cost.toFixed(3).padStart(9)} ${r.step.toFixed(3).padStart(9)} ${
    r.worst.toFixed(2).padStart(7)} ${r.fps.toFixed(1).padStart(7)}`;
const Heading = 'page run                       live  ms/frame   ms/step   worst   fps/s';

console.log(`${browserName}, ${rounds} round${rounds === 1 ? '' : 's'} of ${seconds} s a run`);
pages.forEach((page, i) => console.log(`page ${i + 1}: ${resolve(page)}`));
console.log(`load average at start: ${load()}`);
console.log(Heading);
const results = pages.map(() => runs.map(() => []));
// Firefox's clock to the microsecond, not the millisecond.
const FirefoxPreferences = {'privacy.reduceTimerPrecision' : false};
const browser = browserName === 'chromium'
                    ? await Browser.launch(executable)
                    : await Firefox.launch(executable, {preferences : FirefoxPreferences});
try {
    await browser.setViewport({width : 1280, height : 1000, deviceScaleFactor : 1});
    for (let round = 0; round < rounds; ++round) {
        // The pages in turn, and in the other order every other round, so that neither is
        // always first after a pause.
        const order = pages.map((_, i) => i);
        if (round % 2) {
            order.reverse();
        }
        for (const p of order) {
            const pageUrl = pathToFileURL(resolve(pages[p])).href;
            for (const [k, run] of runs.entries()) {
                const result = await measure(browser, pageUrl, run);
                results[p][k].push(result);
                console.log(row(String(p + 1), run.name, result));
            }
        }
    }
} finally {
    await browser.close();
}
console.log(`load average at end: ${load()}`);
console.log(`medians of ${rounds}:`);
console.log(Heading);
for (const [p, byRun] of results.entries()) {
    for (const [k, list] of byRun.entries()) {
        const of = (key) => median(list.map((r) => r[key]));
        console.log(row(String(p + 1), runs[k].name, {
            live : of('live'),
            cost : of('cost'),
            step : of('step'),
            worst : of('worst'),
            fps : of('fps')
        }));
    }
}
