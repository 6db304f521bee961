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
    secondsLeft,
    shapeArguments,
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

test('only the offered options pass, as glowmote-render\'s arguments for the frame', () => {
    const fine = {format : 'mp4', shape : '1', fit : 'whole', fps : '60', quality : 'standard'};
    assert.equal(checkVideoOptions(fine), '');
    assert.equal(checkVideoOptions({...fine, format : 'webm', shape : 'vertical', fit : 'fill',
                                    fps : '30000/1001', quality : 'small'}),
                 '');
    for (const [wrong, field] of [
             [ {format : 'avi'}, /format/ ],
             [ {format : 'toString'}, /format/ ],
             [ {shape : '4'}, /frame is/ ],
             [ {shape : '1920x1080'}, /frame is/ ],
             [ {fit : 'stretch'}, /fit/ ],
             [ {fps : '29.97'}, /frame rate/ ],
             [ {quality : 'best'}, /quality/ ],
             [ {quality : 'constructor'}, /quality/ ],
    ]) {
        assert.match(checkVideoOptions({...fine, ...wrong}), field, JSON.stringify(wrong));
    }
    // The fountain alone takes a scale, and no fit; a frame of its own both.
    assert.deepEqual(shapeArguments({shape : '2', fit : 'fill'}), [ '--video-scale', '2' ]);
    assert.deepEqual(shapeArguments({shape : 'square', fit : 'fill'}),
                     [ '--video-size', 'square', '--video-fit', 'fill' ]);
    assert.deepEqual(shapeArguments({shape : 'other', size : '1600x900', fit : 'whole'}),
                     [ '--video-size', '1600x900', '--video-fit', 'whole' ]);
});

test('a download past the limit is refused before it starts', () => {
    assert.equal(downloadRefusal(DownloadLimitBytes), '');
    assert.match(downloadRefusal(DownloadLimitBytes + 1),
                 /^the video would take about 1024 MB, past the 1024 MB the page can hold; /);
    const plan = {pixels : 400 * 300, fps : '60', quality : 'standard'};
    // Four minutes at the smallest size fit; two hours of a 1080p frame's fountain do not.
    assert.equal(downloadRefusal(estimatedBytes({...plan, seconds : 240})), '');
    assert.notEqual(downloadRefusal(estimatedBytes({...plan, pixels : 1440 * 1080, seconds : 7200})),
                    '');
    // The size grows with the fountain's area, the rate and the quality.
    const small = estimatedBytes({...plan, fps : '30', seconds : 60});
    assert.ok(estimatedBytes({...plan, fps : '30', pixels : 4 * 400 * 300, seconds : 60}) >
              3 * small);
    assert.ok(estimatedBytes({...plan, seconds : 60}) > 1.8 * small);
    assert.ok(estimatedBytes({...plan, fps : '30', quality : 'high', seconds : 60}) > 1.4 * small);
    assert.ok(estimatedBytes({...plan, fps : '30', quality : 'small', seconds : 60}) < 0.6 * small);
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
