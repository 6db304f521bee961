// The wiring: loads the module, builds the controls and connects each element to its module.
import {$} from './dom.js';
import {
    applyZoom,
    fountain,
    liveSettingsChanged,
    pauseLive,
    setUpCanvas,
    startAgain,
    startFrameLoop,
    stepLive,
    watchPixelRatio
} from './fountain.js';
import {
    ensureAudio,
    openAudioFile,
    restartMusic,
    showMusic,
    startAt,
    toggleMute,
    togglePlay,
    userStartsSound,
    useTune
} from './music.js';
import {
    applyTexts,
    buildControls,
    onSettingsChange,
    openSettingsFile,
    saveSettingsFile,
    setTexts,
    useShippedValues
} from './settings.js';
import {renderStill, startStillMode, still} from './still.js';
import {setUpVideo} from './video.js';
import {loadStudioModule} from './wasm.js';

function dispatchFile(file, isDirectory) {
    if (isDirectory || /\.txt$/i.test(file.name) || file.type === 'text/plain') {
        openSettingsFile(file, isDirectory);
    } else {
        openAudioFile(file);
    }
}

function setUpDropping() {
    let depth = 0;
    const hint = $('drop-hint');
    document.addEventListener('dragenter', (event) => {
        event.preventDefault();
        ++depth;
        hint.hidden = false;
    });
    document.addEventListener('dragleave', () => {
        depth = Math.max(0, depth - 1);
        hint.hidden = depth === 0;
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        depth = 0;
        hint.hidden = true;
        const item = event.dataTransfer.items && event.dataTransfer.items[0];
        const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        const file = event.dataTransfer.files[0];
        if (file) {
            dispatchFile(file, Boolean(entry && entry.isDirectory));
        }
    });
}

// A file input behind its button: each chosen file to `open`, and the same file may be chosen
// again.
function wireFileButton(buttonId, inputId, open) {
    $(buttonId).addEventListener('click', () => $(inputId).click());
    $(inputId).addEventListener('change', (event) => {
        if (event.target.files[0]) {
            open(event.target.files[0]);
        }
        event.target.value = '';
    });
}

async function main() {
    await loadStudioModule();
    setUpCanvas();
    buildControls();

    const parameters = new URLSearchParams(location.search);
    if (parameters.has('settings')) {
        setTexts(parameters.get('settings').split(','));
    }
    if (parameters.has('frame')) {
        startStillMode(parameters);
        pauseLive(true);
    }
    if (parameters.has('seed') && /^\d{1,10}$/.test(parameters.get('seed'))) {
        fountain.seed = Number(parameters.get('seed')) >>> 0;
        $('seed').value = String(fountain.seed);
    }
    onSettingsChange((values) => {
        liveSettingsChanged(values);
        if (still) {
            renderStill();
        }
    });
    applyTexts();

    for (const radio of document.querySelectorAll('input[name=zoom]')) {
        radio.addEventListener('change', () => {
            fountain.zoom = Number(radio.value);
            applyZoom();
        });
    }
    watchPixelRatio();

    $('start-again').addEventListener('click', startAgain);
    $('seed').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            startAgain();
        }
    });
    $('play').addEventListener('click', togglePlay);
    $('restart').addEventListener('click', restartMusic);
    $('mute').addEventListener('click', toggleMute);
    $('use-tune').addEventListener('click', useTune);
    wireFileButton('open-audio', 'audio-file', openAudioFile);
    wireFileButton('open-settings', 'settings-file', (file) => openSettingsFile(file, false));
    $('save').addEventListener('click', saveSettingsFile);
    $('shipped').addEventListener('click', useShippedValues);
    setUpDropping();
    // Sound needs a first gesture in most browsers; until then the music runs on the page's clock.
    document.addEventListener('pointerdown', userStartsSound, {once : true});
    document.addEventListener('keydown', userStartsSound, {once : true});
    ensureAudio();
    startAt(0);
    showMusic();
    setUpVideo();

    if (still) {
        renderStill();
    } else {
        document.body.dataset.state = 'live';
    }
    startFrameLoop();
    // For the frame-cost benchmark and users' own scripts.
    globalThis.glowmoteStudio = {fountain, stepLive};
}

main().catch((error) => {
    document.body.dataset.state = 'failed';
    document.body.insertAdjacentText('afterbegin', `glowmote-studio could not start: ${error}`);
});
