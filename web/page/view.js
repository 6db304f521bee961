// The fountain alone, as large as whole pixels allow, on black: full screen (the button and the F
// key; Escape leaves), and the bare view (?view=bare) for streaming software and second screens.
import {$} from './dom.js';
import {applyZoom, fitCanvas} from './fountain.js';
import {Height, Width} from './wasm.js';

// The largest whole number of display pixels per fountain pixel that fits the area (CSS pixels
// at the display's pixel ratio); at least 1.
export function wholeScale(width, height, ratio) {
    return Math.max(1, Math.floor(Math.min((width * ratio) / Width, (height * ratio) / Height)));
}

// The canvas at the whole scale that fits the window, centred on whole display pixels.
function fitToWindow() {
    const ratio = window.devicePixelRatio || 1;
    const scale = wholeScale(window.innerWidth, window.innerHeight, ratio);
    const left = Math.floor((window.innerWidth * ratio - Width * scale) / 2);
    const top = Math.floor((window.innerHeight * ratio - Height * scale) / 2);
    return {scale, left : Math.max(0, left) / ratio, top : Math.max(0, top) / ratio};
}

let bare = false;

function fitted() { return bare || document.fullscreenElement === $('canvas-frame'); }

function refit() {
    fitCanvas(fitted() ? fitToWindow : null);
    applyZoom();
}

export function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else {
        $('canvas-frame').requestFullscreen({navigationUI : 'hide'}).catch(() => {});
    }
}

function typing(target) {
    return target instanceof HTMLElement &&
           (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));
}

export function setUpFullScreen() {
    $('full-screen').addEventListener('click', toggleFullScreen);
    document.addEventListener('keydown', (event) => {
        if (event.ctrlKey || event.altKey || event.metaKey || typing(event.target)) {
            return;
        }
        if (event.key === 'f' || event.key === 'F') {
            event.preventDefault();
            toggleFullScreen();
        } else if (event.key === 'Escape' && document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        }
    });
    document.addEventListener('fullscreenchange', () => {
        document.body.classList.toggle('full-screen', fitted() && !bare);
        refit();
    });
    window.addEventListener('resize', () => {
        if (fitted()) {
            refit();
        }
    });
}

// The bare view: the page shows the canvas and nothing else.
export function enterBareView() {
    bare = true;
    document.documentElement.classList.add('bare');
    refit();
}
