// The kept game: the game under way survives a reload, or a phone discarding
// the tab. Its replies are kept in the site's own storage and played again
// into a new game, which the game's rules make the same game. Each tab keeps
// a game of its own, held by a lock while the tab is open: a reload takes up
// the tab's own game, and a tab opened anew the newest that no open tab
// holds. An ended game, "Nowa gra", or replies past the limit forget it. A
// game kept by a release whose game writes otherwise cannot go on in this
// one. Where storage is refused, a reload starts a new game.
import { KEPT_RECORD_LIMIT, KEPT_REPLIES_LIMIT, OWN_GAME_WAIT_MS } from './limits.js';
import { lastLines } from './record.js';

const refusable = (action) => {
  try {
    return action();
  } catch (refused) {
    return null;
  }
};

// A page served over plain HTTP from another machine has no randomUUID.
const newGameId = () => (crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2));

// `game` is the digest of this release's game; `site` the site's path, which
// keeps the games of two sites on one host apart.
export class KeptGames {
  constructor({ game, site, local = globalThis.localStorage, session = globalThis.sessionStorage,
    locks = globalThis.navigator && navigator.locks, newId = newGameId }) {
    Object.assign(this, { game, local, session, locks, newId });
    this.prefix = `rozbitek-gra ${site} `;
    this.ownGame = `rozbitek-karta ${site}`;
    // This tab's game: its name, and its replies so far.
    this.current = null;
    // Lets go of the lock on this tab's game.
    this.letGo = () => {};
  }

  // A reply handed to the game: typed (echoed), or fed as a pipe's bytes.
  add(how, text) {
    const kept = this.current;
    if (!kept) {
      return;
    }
    kept.replies.push([how, text]);
    kept.length += text.length;
    kept.changed = true;
    if (kept.length > KEPT_REPLIES_LIMIT) {
      this.forget();
    }
  }

  // Written once the game waits again, with the end of its record, by which a
  // later release can tell whether its game would have written the same.
  write(record) {
    const kept = this.current;
    if (!kept || !kept.changed || kept.frozen) {
      return;
    }
    kept.changed = false;
    const entry = JSON.stringify({ at: Date.now(), game: this.game, replies: kept.replies,
      record: lastLines(record, KEPT_RECORD_LIMIT) });
    const write = () => refusable(() => this.local.setItem(this.prefix + kept.id, entry) || true);
    if (write()) {
      return;
    }
    // Room is made by forgetting the oldest games of other tabs.
    for (const { id } of this.all().reverse()) {
      if (id !== kept.id) {
        refusable(() => this.local.removeItem(this.prefix + id));
        if (write()) {
          return;
        }
      }
    }
    this.current = null;
  }

  forget() {
    if (this.current) {
      const { id } = this.current;
      refusable(() => this.local.removeItem(this.prefix + id));
    }
    this.current = null;
  }

  // Kept as it was until a new game is started: a game that cannot go on.
  freeze() {
    if (this.current) {
      this.current.frozen = true;
    }
  }

  // Whether this release plays a game kept by `found`'s on: its own game
  // does, another only if it wrote the same for it.
  playsOn(found, record) {
    return found.game === this.game || lastLines(record, KEPT_RECORD_LIMIT) === found.record;
  }

  // Every game kept, the one played last first.
  all() {
    const names = refusable(() => Object.keys(this.local)) || [];
    return names.filter((name) => name.startsWith(this.prefix)).map((name) => {
      const at = /^\{"at":(\d+)/.exec(refusable(() => this.local.getItem(name)) || '');
      return { id: name.slice(this.prefix.length), at: at ? Number(at[1]) : 0 };
    }).sort((one, other) => other.at - one.at);
  }

  read(id) {
    const entry = refusable(() => JSON.parse(this.local.getItem(this.prefix + id)));
    const whole = entry && typeof entry.game === 'string' && typeof entry.record === 'string'
      && Array.isArray(entry.replies)
      && entry.replies.every((reply) => Array.isArray(reply) && typeof reply[1] === 'string');
    return whole ? { id, ...entry } : null;
  }

  // Holds the lock on a game while this tab plays it. Waits a moment for the
  // tab's own game, which the page this one replaced may still hold.
  hold(id, wait) {
    this.letGo();
    this.letGo = () => {};
    if (!this.locks) {
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      const giveUp = new AbortController();
      const timer = wait ? setTimeout(() => giveUp.abort(), OWN_GAME_WAIT_MS) : 0;
      this.locks.request(this.prefix + id, wait ? { signal: giveUp.signal } : { ifAvailable: true }, (lock) => {
        clearTimeout(timer);
        resolve(lock !== null);
        return lock === null ? null : new Promise((release) => { this.letGo = release; });
      }).catch(() => resolve(false));
    });
  }

  // The game this tab takes up as it opens: its own, after a reload; in a tab
  // opened anew, the newest game no open tab holds.
  async toTakeUp() {
    const own = refusable(() => this.session.getItem(this.ownGame));
    if (own) {
      return this.read(own) && await this.hold(own, true) ? this.read(own) : null;
    }
    for (const { id } of this.all()) {
      if (await this.hold(id, false)) {
        const found = this.read(id);
        if (found) {
          return found;
        }
      }
    }
    return null;
  }

  // This tab's game as a game starts: after a reload, the game it takes up,
  // which it gives; else a new one, the one before forgotten.
  async start(restore) {
    const found = restore ? await this.toTakeUp() : null;
    if (!restore) {
      this.forget();
    }
    const id = found ? found.id : this.newId();
    if (!found) {
      await this.hold(id, false);
    }
    refusable(() => this.session.setItem(this.ownGame, id));
    this.current = { id, replies: [], length: 0, changed: false };
    return found;
  }
}
