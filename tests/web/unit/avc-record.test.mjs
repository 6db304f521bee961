// The H.264 decoder configuration record put right before the MP4 muxer writes it, without a
// browser: records as Firefox's and Chromium's encoders give them.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {repairedAvcRecord} from '../../../web/page/avc-record.js';

const hex = (text) =>
    Uint8Array.from(text.replace(/\s/g, '').match(/../g) ?? [], (b) => parseInt(b, 16));
const asHex = (bytes) => Buffer.from(bytes).toString('hex');

// Firefox 153's record for 400 by 300: reserved bits zero, each parameter set's header twice.
const firefoxRecord = '01640028 03 01 0019 67 67640028acd941909fee10000003001001e84800f1831960' +
                      '01 0006 68 68ebecb22c';
const firefoxRepaired = '01640028 ff e1 0018 67640028acd941909fee10000003001001e84800f1831960' +
                        '01 0005 68ebecb22c';
// Chromium's, already as decoders read it, with the High profile's trailing fields.
const chromiumRecord = '01640c1effe1001367640c1eac191a81909fee6e021a020f08846a' +
                       '01000468ce3c80 fdf8f800';

test('each parameter set loses its second header byte, and the reserved bits are set', () => {
    assert.equal(asHex(repairedAvcRecord(hex(firefoxRecord))), asHex(hex(firefoxRepaired)));
    // As an ArrayBuffer, and as a view into a larger buffer, as encoders may hand it over.
    assert.equal(asHex(repairedAvcRecord(hex(firefoxRecord).buffer)), asHex(hex(firefoxRepaired)));
    const larger = hex(`ffff${firefoxRecord}ffff`);
    const view = new Uint8Array(larger.buffer, 2, larger.length - 4);
    assert.equal(asHex(repairedAvcRecord(view)), asHex(hex(firefoxRepaired)));
});

test('a record decoders read already comes back byte for byte', () => {
    for (const record of [chromiumRecord, firefoxRepaired]) {
        assert.equal(asHex(repairedAvcRecord(hex(record))), asHex(hex(record)));
    }
});

test('only the reserved bits change where the headers are not doubled', () => {
    // A picture parameter set may well begin 68 68 (its ids 2 and 1); with a plain sequence
    // parameter set it stays.
    const record = '01 64 00 28 03 01 0004 67640028 01 0003 6868eb';
    assert.equal(asHex(repairedAvcRecord(hex(record))),
                 asHex(hex('01 64 00 28 ff e1 0004 67640028 01 0003 6868eb')));
});

test('a record it cannot read is given back as it came', () => {
    for (const record
             of ['',
                 '02640028ffe1',
                 '01640028ffe1',                      // too short, another version
                 '01640028ffe1 0019 6767',            // a set longer than the record
                 '01640028ffe1 0002 6767',            // no picture parameter sets' count
                 '01640028ffe1 0002 6767 01 0009 68', // a picture parameter set that overruns
    ]) {
        const bytes = hex(record);
        assert.equal(repairedAvcRecord(bytes), bytes, record);
    }
});
