// The page's memory limit without a browser: what opening music holds, and the line that refuses
// what would not fit.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {musicMemoryBytes, PageMemoryLimitBytes, pastMemoryLimit} from '../../../web/page/memory.js';

test('music is refused when its decoding would pass the limit', () => {
    assert.equal(pastMemoryLimit('the music', PageMemoryLimitBytes), '');
    assert.equal(pastMemoryLimit('the music', PageMemoryLimitBytes + 1),
                 'the music would take about 1024 MB, past the 1024 MB the page can hold');
    // A 2-hour 16-bit stereo WAV at 44.1 kHz, played at 48 kHz: about 4.5 GB.
    const twoHours = {
        fileBytes : 7200 * 44100 * 4,
        seconds : 7200,
        channels : 2,
        rate : 48000,
    };
    assert.equal(musicMemoryBytes(twoHours), 7200 * 44100 * 4 + 7200 * 48000 * (2 * 4 + 2 * 2));
    assert.notEqual(pastMemoryLimit('the music', musicMemoryBytes(twoHours)), '');
    // A four-minute song fits; a file of unknown length counts as its own bytes.
    assert.equal(pastMemoryLimit('the music',
                                 musicMemoryBytes({...twoHours, seconds : 240, fileBytes : 4e7})),
                 '');
    assert.equal(musicMemoryBytes({fileBytes : 1234, seconds : 0, channels : 0, rate : 48000}),
                 1234);
});
