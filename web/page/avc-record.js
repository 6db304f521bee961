// The H.264 decoder configuration record (AVCDecoderConfigurationRecord, the MP4's avcC box) as
// decoders read it. Firefox's encoder (its 'avc' format) gives each parameter set with its NAL
// header byte twice (67 67 64 00 28 ... for 67 64 00 28 ...) and zeros in the record's reserved
// bits: FFmpeg then reads the SPS's id as 1, out of range, and warns all through the file, though
// the key frames' own parameter sets let it decode. Plain functions, tested with node.

const SequenceParameterSet = 7;
const PictureParameterSet = 8;

// The parameter sets of `count` entries from `at` ({sets, end}), or null when they overrun.
function readSets(bytes, at, count) {
    const sets = [];
    for (let k = 0; k < count; ++k) {
        if (at + 2 > bytes.length) {
            return null;
        }
        const length = (bytes[at] << 8) | bytes[at + 1];
        if (at + 2 + length > bytes.length) {
            return null;
        }
        sets.push(bytes.subarray(at + 2, at + 2 + length));
        at += 2 + length;
    }
    return {sets, end : at};
}

// Whether a parameter set begins with its NAL header byte twice. For a sequence parameter set
// this cannot be a real one: the byte after the header is profile_idc, and no profile has the
// number of such a header (7, 39, 71 or 103).
function headerTwice(set, type) {
    return set.length >= 2 && set[0] === set[1] && (set[0] & 0x1f) === type;
}

// The record with each doubled header byte dropped and the reserved bits set, else the same bytes;
// a record it cannot read is given back as it came. `record` is a BufferSource.
export function repairedAvcRecord(record) {
    const bytes = ArrayBuffer.isView(record)
                      ? new Uint8Array(record.buffer, record.byteOffset, record.byteLength)
                      : new Uint8Array(record);
    if (bytes.length < 7 || bytes[0] !== 1) {
        return record;
    }
    const sequence = readSets(bytes, 6, bytes[5] & 0x1f);
    if (!sequence || sequence.end >= bytes.length) {
        return record;
    }
    const picture = readSets(bytes, sequence.end + 1, bytes[sequence.end]);
    if (!picture) {
        return record;
    }
    // The writer doubled every header or none; the sequence parameter set tells which.
    const doubled = sequence.sets.length > 0 &&
                    sequence.sets.every((set) => headerTwice(set, SequenceParameterSet));
    const mended = (sets, type) =>
        sets.map((set) => (doubled && headerTwice(set, type) ? set.subarray(1) : set));
    const parts = [
        Uint8Array.of(1, bytes[1], bytes[2], bytes[3], 0xfc | (bytes[4] & 3),
                      0xe0 | sequence.sets.length),
        ...mended(sequence.sets, SequenceParameterSet)
            .flatMap((set) => [Uint8Array.of(set.length >> 8, set.length & 0xff), set]),
        Uint8Array.of(picture.sets.length),
        ...mended(picture.sets, PictureParameterSet)
            .flatMap((set) => [Uint8Array.of(set.length >> 8, set.length & 0xff), set]),
        // What follows (the chroma and bit depth fields of the higher profiles) stays.
        bytes.subarray(picture.end),
    ];
    const repaired = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
        repaired.set(part, at);
        at += part.length;
    }
    return repaired;
}
