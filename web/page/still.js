// The still mode: one frame of glowmote-render's run with the built-in tune, made a slice of
// frames at a time so that the page stays responsive.
import {$} from './dom.js';
import {drawPicture} from './fountain.js';
import {settings} from './settings.js';
import {advanceStill, beginStill, stillFramesDone, stillPicture} from './wasm.js';

const StillFramesPerSlice = 120;

export let still = null; // { seed, fps, frame, refused } in the still mode
let stillTimer = null;

export function renderStill() {
    clearTimeout(stillTimer);
    if (still.refused) {
        document.body.dataset.state = 'still-refused';
        return;
    }
    document.body.dataset.state = 'still-running';
    const error = beginStill(still.seed, still.fps, still.frame, settings.values);
    if (error) {
        $('still-banner').textContent =
            `This link asks for a still that glowmote-render would refuse: ${error}.`;
        $('still-banner').classList.add('message-error');
        document.body.dataset.state = 'still-refused';
        return;
    }
    const total = Number(still.frame);
    const slice = () => {
        const done = advanceStill(StillFramesPerSlice);
        $('frame-counter').textContent = `Frame ${stillFramesDone()} of ${total}`;
        if (done) {
            drawPicture(stillPicture());
            document.body.dataset.state = 'still-ready';
        } else {
            stillTimer = setTimeout(slice, 0);
        }
    };
    slice();
}

export function startStillMode(parameters) {
    still = {
        seed : parameters.get('seed') ?? '1',
        fps : parameters.get('fps') ?? '60',
        frame : parameters.get('frame'),
        refused : false,
    };
    const banner = $('still-banner');
    banner.hidden = false;
    banner.textContent = `A still: frame ${still.frame} of seed ${still.seed} at ${
        still.fps} frames per second, with the built-in tune, as glowmote-render draws it. `;
    const live = document.createElement('a');
    live.href = location.pathname;
    live.textContent = 'Back to the live fountain';
    banner.appendChild(live);
    $('particle-count').textContent = '';
}

// A link that asks for what the page cannot give: the banner says why, and in the still mode no
// still is made.
export function refuseLink(reason) {
    const banner = $('still-banner');
    banner.hidden = false;
    banner.textContent = `This link cannot be shown as it asks: ${reason}.`;
    banner.classList.add('message-error');
    if (still) {
        still.refused = true;
    }
}
