// The site's own folder, where the page's script, the game and the offline
// worker lie: the page's folder for the Polish page, the one above it for a
// page in another language. Told by the page's script, whose URL is known
// while it first runs.
export const siteFolder = new URL('.', document.currentScript ? document.currentScript.src : window.location.href);
