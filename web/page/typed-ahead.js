// What the player sent that no game has taken yet: typed ahead while a game
// starts, plays a long paste, or replays a kept game, as a terminal keeps
// what is typed until the program reads it. Each reply is handed on in
// order, once the game waits, as if sent then. After a game's end, a line
// sent starts the next game and, unless it is empty, is that game's first
// reply.

export class TypedAhead {
  constructor() {
    this.queue = [];
  }

  get length() {
    return this.queue.length;
  }

  // A line sent, with its line end (Enter), or without (Ctrl+D on a line).
  line(text) {
    this.queue.push({ line: text });
  }

  // Ctrl+D on an empty line: the end of input.
  end() {
    this.queue.push({ end: true });
  }

  clear() {
    this.queue.length = 0;
  }

  // What to do with the oldest reply, the game being 'waiting' for one,
  // 'busy' (or starting), or 'over': { hand: text }, { end: true },
  // { newGame: true } (the reply, if any, stays first for the new game),
  // { putBack: text } (a line sent without its end, which starts nothing,
  // goes back into the reply), or null when it must wait.
  take(game) {
    const next = this.queue[0];
    if (!next || game === 'busy') {
      return null;
    }
    if (game === 'waiting') {
      this.queue.shift();
      return next.end ? { end: true } : { hand: next.line };
    }
    if (next.end) {
      // Ctrl+D after the end does nothing, as a closed game reads nothing.
      this.queue.shift();
      return this.take(game);
    }
    if (!next.line.endsWith('\n')) {
      this.queue.shift();
      return { putBack: next.line };
    }
    if (next.line === '\n') {
      this.queue.shift();
    }
    return { newGame: true };
  }

  // Kept in the tab's own storage across a reload the page makes itself
  // (a new release opened, a page and a game of two releases), with what
  // stands unsent in the reply: the page that loads takes them up first.
  carry(session, key, unsent) {
    const replies = this.queue.map((reply) => (reply.end ? null : reply.line));
    if (replies.length > 0 || unsent) {
      try {
        session.setItem(key, JSON.stringify({ replies, unsent }));
      } catch (refused) {
        // Storage refused: what was typed during the reload goes with the page.
      }
    }
  }

  // What the page before carried, taken up once: the replies queued, and
  // the text it had in its reply.
  static carried(session, key) {
    const ahead = new TypedAhead();
    let found = null;
    try {
      found = JSON.parse(session.getItem(key));
      session.removeItem(key);
    } catch (refused) {
      // Nothing carried, or nothing readable.
    }
    for (const reply of found && Array.isArray(found.replies) ? found.replies : []) {
      if (reply === null) {
        ahead.end();
      } else if (typeof reply === 'string') {
        ahead.line(reply);
      }
    }
    return { ahead, unsent: found && typeof found.unsent === 'string' ? found.unsent : '' };
  }
}
