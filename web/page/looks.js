// The ready looks of data/looks, built into the page: the Looks panel shows each as a small live
// picture, a fountain of its own that follows the same music; choosing one opens its file as the
// settings.
import embers from '../../data/looks/embers.txt';
import fireflies from '../../data/looks/fireflies.txt';
import fireworks from '../../data/looks/fireworks.txt';
import fountainLook from '../../data/looks/fountain.txt';
import rain from '../../data/looks/rain.txt';
import snowfall from '../../data/looks/snowfall.txt';
import sparks from '../../data/looks/sparks.txt';
import sprinkler from '../../data/looks/sprinkler.txt';

import {$} from './dom.js';
import {asciiBytes, onSettingsChange, settings, useSettingsBytes} from './settings.js';
import {explainSettings, Height, previewFrame, previewPicture, startPreview, Width} from './wasm.js';

export const Looks = [
    {name : 'embers', text : embers},
    {name : 'fireflies', text : fireflies},
    {name : 'fireworks', text : fireworks},
    {name : 'fountain', text : fountainLook},
    {name : 'rain', text : rain},
    {name : 'snowfall', text : snowfall},
    {name : 'sparks', text : sparks},
    {name : 'sprinkler', text : sprinkler},
];

// Each frame of the live fountain moves half of the previews, so that eight of them cost about
// four fountains.
const PreviewGroups = 2;

const previews = {
    running : false,
    visible : false,
    frames : 0,
    pictures : [],
};

export const lookNamed = (name) => Looks.find((look) => look.name === name) || null;

// Loads the look's values into the controls, as its file would be opened.
export function useLook(look) {
    useSettingsBytes(asciiBytes(look.text), `the look ${look.name} (glowmote-looks/${look.name}.txt)`,
                     look.name);
}

// The look chosen stays highlighted while the values are still the ones it gives.
function showChosenLook() {
    const chosen = settings.opened && settings.opened.look;
    for (const look of Looks) {
        $(`look-${look.name}`).setAttribute('aria-pressed', String(look.name === chosen));
    }
}

export function buildLooksPanel() {
    const list = $('look-list');
    for (const look of Looks) {
        const item = document.createElement('li');
        const button = document.createElement('button');
        button.type = 'button';
        button.id = `look-${look.name}`;
        button.setAttribute('aria-pressed', 'false');
        const canvas = document.createElement('canvas');
        canvas.width = Width;
        canvas.height = Height;
        canvas.setAttribute('aria-hidden', 'true');
        const name = document.createElement('span');
        name.textContent = look.name;
        button.append(canvas, name);
        button.addEventListener('click', () => useLook(look));
        item.appendChild(button);
        list.appendChild(item);
        const context = canvas.getContext('2d', {alpha : false});
        previews.pictures.push({context, image : context.createImageData(Width, Height)});
    }
    onSettingsChange(showChosenLook);
    // The previews run only while the panel is on the screen.
    new IntersectionObserver((entries) => {
        previews.visible = entries.some((entry) => entry.isIntersecting);
    }).observe($('looks'));
}

// Each with a seed of its own, so that they do not all start in the same colours.
function startPreviews(seed, tick) {
    Looks.forEach((look, index) => {
        startPreview(index, (seed + index + 1) >>> 0, tick,
                     explainSettings(asciiBytes(look.text)).values);
    });
    previews.running = true;
}

// After each frame of the live fountain: the previews' frames at the same tick and level.
export function previewsFollow(tick, levelSample, seed) {
    if (!previews.visible) {
        return;
    }
    if (!previews.running) {
        startPreviews(seed, tick);
        return;
    }
    const group = previews.frames++ % PreviewGroups;
    for (let index = group; index < Looks.length; index += PreviewGroups) {
        previewFrame(index, tick, levelSample);
        const {context, image} = previews.pictures[index];
        image.data.set(previewPicture(index));
        context.putImageData(image, 0, 0);
    }
    document.body.dataset.previewFrames = String(previews.frames);
}
