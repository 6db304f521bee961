// What the page may hold in its memory at once, and the line that says when something would not
// fit: a download being made, music being decoded. Plain functions, tested with node.

// Past this a browser may well give up on the page, or the machine slow to a crawl.
export const PageMemoryLimitBytes = 1024 * 1024 * 1024;

export function megabytes(bytes) { return `${Math.round(bytes / (1024 * 1024))} MB`; }

// "the music would take about 2890 MB, past the 1024 MB the page can hold", or an empty text
// when `bytes` fit.
export function pastMemoryLimit(what, bytes, limit = PageMemoryLimitBytes) {
    if (bytes <= limit) {
        return '';
    }
    return `${what} would take about ${megabytes(bytes)}, past the ${
        megabytes(limit)} the page can hold`;
}

// What opening a music file holds at once: the file's bytes, the browser's decoded sound (32-bit
// samples of every channel, at the rate the page plays at), and channel 0 as 16-bit samples in
// the page and again in the module.
export function musicMemoryBytes({fileBytes, seconds, channels, rate}) {
    const frames = Math.ceil(seconds * rate);
    return fileBytes + frames * channels * 4 + frames * 2 * 2;
}
