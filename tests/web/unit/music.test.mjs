// The music's plain functions without a browser.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {sixteenBitSample} from '../../../web/page/music.js';

test('decoded samples become 16-bit samples as FFmpeg converts them', () => {
    const cases = [
        [ 0, 0 ],
        [ 1 / 32768, 1 ],
        [ -1, -32768 ],
        [ 1, 32767 ],
        [ 2, 32767 ],
        [ -2, -32768 ],
        // Halves go to the even neighbour, either side of 0.
        [ 2.5 / 32768, 2 ],
        [ 3.5 / 32768, 4 ],
        [ -2.5 / 32768, -2 ],
        [ -3.5 / 32768, -4 ],
        [ 0.5 / 32768, 0 ],
        [ -0.5 / 32768, 0 ],
        [ 2.6 / 32768, 3 ],
        [ -2.6 / 32768, -3 ],
    ];
    for (const [value, expected] of cases) {
        assert.equal(sixteenBitSample(value), expected, `${value * 32768} / 32768`);
    }
});
