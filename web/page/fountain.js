// The live fountain: one frame step per display frame at the page's millisecond clock, the
// music's level at its playback position, the canvas, its zoom and the seed.
import {$, setMessage} from './dom.js';
import {listenedLevel} from './listen.js';
import {positionFrames} from './music.js';
import {settings, settingsParameter} from './settings.js';
import {
    Height,
    levelAtPosition,
    liveFrame,
    liveFrameAtLevel,
    livePicture,
    setLiveSettings,
    startLive,
    Width
} from './wasm.js';

export const fountain = {
    seed : 1,
    frames : 0,
    zoom : 1,
    paused : false, // while the page is busy with something else (a still, a video)
    costs : [],
};

let canvasContext = null;
let fit = null; // while the fountain fills the window: () => {scale, left, top}
let frameInterval = 0; // ms between frames when a frame rate is asked for, else 0
let nextFrameDue = 0;
const frameListeners = [];
let picture = null;
let startTick = null;

export function setUpCanvas() {
    canvasContext = $('fountain').getContext('2d', {alpha : false});
    picture = canvasContext.createImageData(Width, Height);
    // The panel's room follows the window's width.
    new ResizeObserver(() => applyZoom()).observe(document.querySelector('main'));
}

// A picture of the module's on the canvas.
export function drawPicture(pixels) {
    picture.data.set(pixels);
    canvasContext.putImageData(picture, 0, 0);
}

// The width the panel has for the canvas, in CSS pixels: the page's column less the panel's own
// padding and border.
function panelRoom() {
    const stage = $('stage');
    const column = stage.parentElement;
    const px = (element, ...properties) => {
        const style = getComputedStyle(element);
        return properties.reduce((sum, property) => sum + (parseFloat(style[property]) || 0), 0);
    };
    return column.clientWidth - px(column, 'paddingLeft', 'paddingRight') -
           px(stage, 'paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth');
}

// Display pixels per canvas pixel in the panel: the zoom, or the largest whole number below it
// that fits the panel's width, so that the picture is never cut; where not even 1 fits, the
// fraction that does, drawn smoothly.
export function panelScale(zoom, roomPixels) {
    for (let scale = zoom; scale >= 1; --scale) {
        if (Width * scale <= roomPixels) {
            return {scale, smooth : false};
        }
    }
    return {scale : Math.max(0, roomPixels) / Width, smooth : true};
}

function zoomNote(zoom, {scale, smooth}) {
    if (smooth) {
        return 'shown smaller: ×1 does not fit this window';
    }
    return scale < zoom ? `shown at ×${scale}: ×${zoom} does not fit this window` : '';
}

// One canvas pixel on `zoom` by `zoom` pixels of the display, or fewer where the panel is
// narrower, or on as many as `fit` gives, at its place.
export function applyZoom() {
    const canvas = $('fountain');
    const ratio = window.devicePixelRatio || 1;
    const place = fit ? fit() : null;
    const shown = place ? {scale : place.scale, smooth : false}
                        : panelScale(fountain.zoom, panelRoom() * ratio);
    canvas.style.width = `${(Width * shown.scale) / ratio}px`;
    canvas.style.height = `${(Height * shown.scale) / ratio}px`;
    canvas.style.left = place ? `${place.left}px` : '';
    canvas.style.top = place ? `${place.top}px` : '';
    canvas.classList.toggle('smooth', shown.smooth);
    $('zoom-note').textContent = place ? '' : zoomNote(fountain.zoom, shown);
}

// `place()` gives the canvas's scale and place while it fills the window; null goes back to the
// zoom.
export function fitCanvas(place) { fit = place; }

// The live fountain at most `fps` frames per second (of the display's frames).
export function capFrameRate(fps) { frameInterval = 1000 / fps; }

// `listener(tick, levelSample)` runs after each frame of the live fountain.
export function onLiveFrame(listener) { frameListeners.push(listener); }

// Again whenever the display's pixel ratio changes (page zoom, another screen).
export function watchPixelRatio() {
    applyZoom();
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', watchPixelRatio, {once : true});
}

// The millisecond counter the plug-in reads, 32 bits wide.
function tickOf(time) { return Math.floor(time) >>> 0; }

function startFountain(time) {
    fountain.frames = 0;
    startTick = tickOf(time);
    setLiveSettings(settings.values);
    startLive(fountain.seed, startTick);
}

function frame(time) {
    requestAnimationFrame(frame);
    if (fountain.paused) {
        return;
    }
    if (startTick === null) {
        startFountain(time);
        return;
    }
    if (frameInterval) {
        // A couple of milliseconds early still counts: display frames come with some jitter.
        if (time + 2 < nextFrameDue) {
            return;
        }
        nextFrameDue += frameInterval;
        if (nextFrameDue < time) {
            nextFrameDue = time + frameInterval;
        }
    }
    const begun = performance.now();
    const tick = tickOf(time);
    const levelSample = listenedLevel() ?? levelAtPosition(positionFrames());
    const live = liveFrameAtLevel(tick, levelSample);
    drawPicture(livePicture());
    fountain.costs.push(performance.now() - begun);
    if (fountain.costs.length > 120) {
        fountain.costs.shift();
    }
    ++fountain.frames;
    $('frame-counter').textContent = `Frame ${fountain.frames}`;
    $('particle-count').textContent = `${live} particle${live === 1 ? '' : 's'}`;
    if (fountain.frames % 30 === 0) {
        const mean = fountain.costs.reduce((a, b) => a + b, 0) / fountain.costs.length;
        $('frame-cost').textContent = `${mean.toFixed(2)} ms per frame`;
        updateStillLink();
    }
    document.body.dataset.frames = String(fountain.frames);
    document.body.dataset.live = String(live);
    for (const listener of frameListeners) {
        listener(tick, levelSample);
    }
}

// One frame step at `tick` with the music's level, without drawing it (for measuring the step).
export function stepLive(tick) { return liveFrame(tick, positionFrames()); }

export function startFrameLoop() { requestAnimationFrame(frame); }

// The live fountain stops drawing while `paused`, and goes on from where it was.
export function pauseLive(paused) { fountain.paused = paused; }

export function updateStillLink() {
    const frameNumber = Math.max(1, fountain.frames);
    $('still-link').href =
        `?seed=${fountain.seed}&fps=60&frame=${frameNumber}&settings=${settingsParameter()}`;
}

export function liveSettingsChanged(values) {
    setLiveSettings(values);
    updateStillLink();
}

export const SeedRule = 'the seed is a whole number from 0 to 4294967295';

// The number in the Seed box, or null when it holds no seed.
export function typedSeed() {
    const seedText = $('seed').value.trim();
    if (!/^\d{1,10}$/.test(seedText) || Number(seedText) > 4294967295) {
        return null;
    }
    return Number(seedText);
}

export function startAgain() {
    const seed = typedSeed();
    if (seed === null) {
        setMessage('seed-message', `${SeedRule[0].toUpperCase()}${SeedRule.slice(1)}.`, true);
        return;
    }
    setMessage('seed-message', '', false);
    fountain.seed = seed;
    startFountain(performance.now());
}
