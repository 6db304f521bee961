// Small helpers for the page's elements.

export const $ = (id) => document.getElementById(id);

export function setMessage(id, text, isError) {
    const element = $(id);
    element.textContent = text;
    element.classList.toggle('message-error', Boolean(isError));
}

// Hands the browser bytes to save as an ordinary download.
export function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
