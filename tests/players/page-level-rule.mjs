// The page's rule (a browser's float sample made 16 bits by sixteenBitSample, then its high byte,
// as the plug-in is handed it) against the Audacious plug-in's on the same float samples: edge
// cases and a sweep of random ones. Usage: node page-level-rule.mjs LEVEL_RULE_PROGRAM
import {execFileSync} from 'node:child_process';
import {sixteenBitSample} from '../../web/page/music.js';

const program = process.argv[2];
const samples = new Float32Array([
    0, -0, 0.5 / 32768, -0.5 / 32768, 1.5 / 32768, -1.5 / 32768, 2.5 / 32768, 255.5 / 32768,
    256.5 / 32768, -256.5 / 32768, 1, -1, 32767.5 / 32768, 1.5, -1.5, NaN, Infinity, -Infinity,
    1e-45, -1e-45,
    ...Array.from({length: 256}, (_, i) => ((i - 128) * 256 + 0.5) / 32768),
    ...Array.from({length: 20000}, (_, i) => Math.sin(i * 12.9898) * 1.1),
]);
const bits = new Uint32Array(samples.buffer);
const input = Array.from(bits, (b) => b.toString(16)).join('\n') + '\n';
const plugin = execFileSync(program, {input}).toString().trim().split('\n').map(Number);
const highByte = (sample) => (sample & 0xffff) >> 8;
let differing = 0;
samples.forEach((sample, i) => {
    const page = highByte(sixteenBitSample(sample));
    if (plugin[i] !== page && differing++ < 5) {
        console.error(`sample ${sample}: the page gives ${page}, the plug-in ${plugin[i]}`);
    }
});
if (plugin.length !== samples.length || differing > 0) {
    console.error(`${differing} of ${samples.length} samples differ`);
    process.exit(1);
}
console.log(`the page's and the plug-in's level bytes agree on ${samples.length} samples`);
