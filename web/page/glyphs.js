// Which characters of the panel's text no font of the browser can draw, and the note that names
// them as glowmote-render's warning does.
//
// A character that no font has is drawn as the browser's placeholder (an empty box in Chromium,
// a box of hex digits in Firefox), whose advance and ink are the same for every such character;
// one that some font has is drawn from that font. A noncharacter, which no font draws, shows the
// placeholder. A character that measures as it does, advance and ink, in two generic families
// whose fonts differ has no glyph: a real glyph matching the box in both is not to be expected.

const Families = [ 'serif', 'monospace' ];
const NoGlyph = '\u{10FFFF}';
// Drawn as nothing or onto the letter before, with no glyph of their own to look for.
const Unseen = /^[\p{White_Space}\p{M}\p{Cc}\p{Cs}\p{Default_Ignorable_Code_Point}]$/u;

let context = null;
const known = new Map();
let placeholders = null; // NoGlyph's measures in each family

function measure(text, family) {
    context.font = `32px ${family}`;
    const m = context.measureText(text);
    return [
        m.width, m.actualBoundingBoxLeft, m.actualBoundingBoxRight, m.actualBoundingBoxAscent,
        m.actualBoundingBoxDescent
    ];
}

function hasGlyph(character) {
    if (Unseen.test(character)) {
        return true;
    }
    if (!known.has(character)) {
        if (!context) {
            context = new OffscreenCanvas(1, 1).getContext('2d');
            placeholders = Families.map((family) => measure(NoGlyph, family));
        }
        known.set(character, Families.some((family, f) => {
            const measured = measure(character, family);
            return measured.some((value, i) => value !== placeholders[f][i]);
        }));
    }
    return known.get(character);
}

// The characters of `texts` that the browser cannot draw, each once, in the order they come.
export function missingCharacters(...texts) {
    const missing = [];
    for (const character of Array.from(texts.join(''))) {
        if (!missing.includes(character) && !hasGlyph(character)) {
            missing.push(character);
        }
    }
    return missing;
}

// `text` without the characters of `missing`: the rest is drawn, as glowmote-render draws it.
export function withoutCharacters(text, missing) {
    return missing.length === 0 ? text
                                : Array.from(text).filter((c) => !missing.includes(c)).join('');
}

export function characterName(character) {
    return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// The warning for `missing`, in glowmote-render's words, or '' for none.
export function missingNote(missing) {
    if (missing.length === 0) {
        return '';
    }
    const named = missing.map((c) => `${characterName(c)} '${c}'`).join(', ');
    return missing.length === 1
               ? `No font of this browser has the character ${named}: the rest of the text is ${
                     ''}drawn without it.`
               : `No font of this browser has the characters ${named}: the rest of the text is ${
                     ''}drawn without them.`;
}
