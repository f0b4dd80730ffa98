// What every driver of a browser here shares: the browser tests, the random
// day and the page's benchmark. Chromium runs headless, without the sandbox
// a container cannot give it and without fetching anything of its own, which
// would be heard in the server's log of requests.
// The browser's own languages are English: the Polish page must stay Polish
// for every reader, whatever their browser asks for.
export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--lang=en-US',
  '--accept-lang=en-US,en'];
export const FIREFOX_LANGUAGES = { 'intl.accept_languages': 'en-US, en', 'intl.locale.requested': 'en-US' };
export const DESKTOP = { width: 1280, height: 800 };
// A phone held upright, at its real pixel density, with touch.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The request, as JSON on standard input.
export async function readRequest() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return JSON.parse(Buffer.concat(chunks).toString());
}
