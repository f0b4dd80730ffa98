// The release and the worker that serves it. Offline play: once the game
// has shown it plays, the worker stores the site in the browser's cache, the
// first visit fetching each file once. Each game, once it plays, has the
// browser look for a new release; one it has stored and that serves this page
// (which may be before the page has even run) is opened at the next start of
// a game: the game under way plays on, and a new game never waits for a look.
import { RELEASE_ANSWER_MS, RELEASE_CHECK_MS, RELEASE_STORED_MS } from './limits.js';
import { siteFolder } from './site.js';

const within = (promise, ms) => Promise.race([promise, new Promise((resolve) => { setTimeout(resolve, ms); })]);

// A release the browser is storing, waited for until it has taken over or
// failed, or for as long as WAIT_MS.
function stored(registration, waitMs) {
  const coming = registration.installing || registration.waiting;
  if (!coming) {
    return Promise.resolve();
  }
  return within(new Promise((resolve) => {
    const settled = () => {
      if (coming.state === 'activated' || coming.state === 'redundant') {
        resolve();
      }
    };
    coming.addEventListener('statechange', settled);
    settled();
  }), waitMs);
}

// `release` is this page's; its waits are the page's own, each `waits` times
// as long.
export function createRelease(release, { waits = 1 } = {}) {
  const workers = 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  const answerMs = RELEASE_ANSWER_MS * waits;
  let newer = false;
  let offered = false;

  // Which release a worker serves, asked and waited for a moment, or until
  // it answers: a tab that was in the background may not have heard yet of
  // the worker that took over, which then never answers.
  function served(worker, waitMs = answerMs) {
    if (!worker) {
      return Promise.resolve(release);
    }
    return new Promise((resolve) => {
      const asked = new MessageChannel();
      const unanswered = waitMs === Infinity ? 0 : setTimeout(() => resolve(release), waitMs);
      asked.port1.onmessage = (event) => {
        clearTimeout(unanswered);
        resolve(event.data);
      };
      worker.postMessage('release', [asked.port2]);
    });
  }

  // Told by a worker that has taken this page over, whenever it answers: a
  // new game asked for meanwhile waits a moment for the answer, which comes at
  // once from a worker that runs.
  let answering = Promise.resolve();
  function lookForNewer() {
    answering = served(workers.controller, Infinity).then((found) => { newer = newer || found !== release; });
  }
  if (workers) {
    workers.addEventListener('controllerchange', lookForNewer);
  }

  // The browser looks for a new release (nothing else would, in a tab left
  // open), which takes over once it is stored whole; not waited for. A
  // release the browser is still storing from an earlier look is let finish
  // first: a look asked for meanwhile would only join that one, and miss a
  // release published since.
  async function look() {
    const registration = await workers.getRegistration().catch(() => null);
    if (!registration) {
      return;
    }
    await stored(registration, RELEASE_STORED_MS * waits);
    await within(registration.update().catch(() => null), RELEASE_CHECK_MS * waits);
    await stored(registration, RELEASE_STORED_MS * waits);
    const found = await served(registration.active);
    newer = newer || found !== release;
  }

  return {
    // Offline play, offered once the first game plays; each later game looks
    // for a new release as it plays. Once a game.
    offerOffline() {
      if (!workers) {
        return;
      }
      if (offered) {
        look().catch(() => {});
        return;
      }
      offered = true;
      lookForNewer();
      workers.register(new URL('sw.js', siteFolder))
        .then((registration) => (workers.controller ? registration.update() : null))
        .catch(() => {});
      // A page opened while the worker was still being installed (a reload
      // at once, a second tab) is not always taken over as it takes over: it
      // asks.
      workers.ready.then((registration) => {
        if (!workers.controller && registration.active) {
          registration.active.postMessage('claim');
        }
      });
    },

    // Asked as a game starts: whether a release other than this page's has
    // taken over since the page opened.
    async newerSeen() {
      await within(answering, answerMs);
      return newer;
    },

    // The page and its game came from two releases: the page is loaded again,
    // once for its own release in this tab, lest a release half uploaded on
    // the server (a page without its game yet) load it again and again.
    // Whether it is being loaded again.
    loadAgain() {
      const key = `rozbitek-wczytana-ponownie ${window.location.pathname}`;
      try {
        if (sessionStorage.getItem(key) === release) {
          return false;
        }
        sessionStorage.setItem(key, release);
      } catch (refused) {
        return false;
      }
      window.location.reload();
      return true;
    },
  };
}
