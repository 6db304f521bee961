// The video's plan without a browser: the saved file's name, the option checks, the download
// limit and the progress line.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
    checkVideoOptions,
    clock,
    DownloadLimitBytes,
    downloadRefusal,
    estimatedBytes,
    progressLine,
    runFrameCount,
    secondsLeft,
    videoFileName
} from '../../../web/page/video-plan.js';

test('the saved file is named after the music', () => {
    const cases = [
        [ 'song.flac', 'mp4', 'song.mp4' ],
        [ 'song.flac', 'webm', 'song.webm' ],
        [ null, 'mp4', 'glowmote.mp4' ],     // the built-in tune
        [ 'a.b.c.wav', 'mp4', 'a.b.c.mp4' ], // only the last extension goes
        [ 'noextension', 'webm', 'noextension.webm' ],
        [ '.wav', 'mp4', '.wav.mp4' ], // a leading dot is no extension
        // Never the music's own name, in any case of its letters.
        [ 'clip.mp4', 'mp4', 'clip-glowmote.mp4' ],
        [ 'mix.MP4', 'mp4', 'mix-glowmote.mp4' ],
        [ 'clip.webm', 'webm', 'clip-glowmote.webm' ],
        [ 'clip.webm', 'mp4', 'clip.mp4' ],
        [ 'glowmote.mp4', 'mp4', 'glowmote-glowmote.mp4' ],
        [ '  .ogg', 'mp4', 'glowmote.mp4' ], // nothing but spaces before the extension
        [ 'dir/odd\\name.wav', 'mp4', 'dir_odd_name.mp4' ],
    ];
    for (const [music, format, expected] of cases) {
        assert.equal(videoFileName(music, format), expected, `${music} as ${format}`);
    }
});

test('only the offered options pass', () => {
    assert.equal(checkVideoOptions({format : 'mp4', scale : 1, fps : '60'}), '');
    assert.equal(checkVideoOptions({format : 'webm', scale : '3', fps : '30000/1001'}), '');
    assert.match(checkVideoOptions({format : 'avi', scale : 1, fps : '60'}), /format/);
    assert.match(checkVideoOptions({format : 'toString', scale : 1, fps : '60'}), /format/);
    assert.match(checkVideoOptions({format : 'mp4', scale : 4, fps : '60'}), /scale/);
    assert.match(checkVideoOptions({format : 'mp4', scale : 1, fps : '29.97'}), /frame rate/);
});

test('a download past the limit is refused before it starts', () => {
    assert.equal(downloadRefusal(DownloadLimitBytes), '');
    assert.match(downloadRefusal(DownloadLimitBytes + 1),
                 /^the video would take about 1024 MB, past the 1024 MB the page can hold; /);
    // Four minutes at the smallest size fit; two hours at the largest do not.
    assert.equal(downloadRefusal(estimatedBytes({scale : 1, fps : '60', seconds : 240})), '');
    assert.notEqual(downloadRefusal(estimatedBytes({scale : 3, fps : '60', seconds : 7200})), '');
    // The size grows with the scale's area and the rate.
    const small = estimatedBytes({scale : 1, fps : '30', seconds : 60});
    assert.ok(estimatedBytes({scale : 2, fps : '30', seconds : 60}) > 3 * small);
    assert.ok(estimatedBytes({scale : 1, fps : '60', seconds : 60}) > 1.8 * small);
});

test('the time left and the progress line', () => {
    assert.equal(secondsLeft({done : 0, total : 30, elapsed : 2}), null);
    assert.equal(secondsLeft({done : 10, total : 30, elapsed : 0}), null);
    assert.equal(secondsLeft({done : 10, total : 30, elapsed : 5}), 10);
    assert.equal(secondsLeft({done : 30, total : 30, elapsed : 9}), 0);
    assert.deepEqual([ 0, 59.4, 59.6, 61, 3599, 3600, 3725 ].map(clock),
                     [ '0:00', '0:59', '1:00', '1:01', '59:59', '1:00:00', '1:02:05' ]);
    assert.equal(progressLine({made : 0, total : 30, elapsed : 0}), '0:00 of 0:30 made');
    assert.equal(progressLine({made : 12, total : 30, elapsed : 5}),
                 '0:12 of 0:30 made, 0:08 left, 2.4 times real time');
    // The first seconds give no estimate: a slow start would promise minutes for seconds.
    assert.equal(secondsLeft({done : 1, total : 600, elapsed : 2.9}), null);
    assert.equal(progressLine({made : 1, total : 600, elapsed : 2.9}), '0:01 of 10:00 made');
    assert.equal(progressLine({made : 6, total : 600, elapsed : 3}),
                 '0:06 of 10:00 made, 4:57 left, 2.0 times real time');
});

test('the run lasts as many frames as glowmote-render makes of the music', () => {
    const cases = [
        // 4 s: frame 240's tick, 4000 ms, is the music's end, so it is left out.
        [ {musicFrames : 4 * 44100, rate : 44100, fps : '60'}, 239 ],
        [ {musicFrames : 4 * 44100 + 1, rate : 44100, fps : '60'}, 240 ],
        [ {musicFrames : 30 * 48000, rate : 48000, fps : '30000/1001'}, 899 ],
        [ {musicFrames : 44, rate : 44100, fps : '60'}, 0 ], // shorter than a tick
        [ {musicFrames : 45, rate : 44100, fps : '60'}, 0 ], // frame 1's tick, 16 ms, is past it
        [ {musicFrames : 706, rate : 44100, fps : '60'}, 1 ],
    ];
    for (const [run, expected] of cases) {
        assert.equal(runFrameCount(run), expected, JSON.stringify(run));
    }
});
