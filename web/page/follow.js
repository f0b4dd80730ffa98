// Following the newest answer: in view from its first line. When it and the
// menu after it do not fit, the menu waits below, as a long text is paged;
// when they fit, the text keeps its newest line at the bottom. The player who
// scrolls to read back is left alone until they send a reply or press a
// control.

// How long after the player last touched the text a scroll is taken for
// theirs, a phone's fling included.
const PLAYER_SCROLL_MS = 3000;
// How long a window of another height takes to settle.
const VIEW_SETTLE_MS = 500;
// Keys typed into the reply scroll only to show it, which is the browser's
// doing, not the player reading back.
const SCROLL_KEYS = ['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End', ' '];

export function createFollow({ screen, log, replyLine, reply, keys, touchFirst }) {
  // 'answer' after each answer, 'end' once the player scrolls to the newest
  // line, and null while they read back, when nothing moves the text.
  let following = 'answer';
  let placedTop = 0;
  let playerTouchedAt = -Infinity;
  // The page places the game's text itself: a browser restoring where a
  // reloaded page was scrolled would move it a moment later, under the
  // player's finger.
  if ('scrollRestoration' in history) {
    history.scrollRestoration = 'manual';
  }

  // What is in view: the visual viewport, which a phone's keyboard shortens.
  function inView() {
    const view = window.visualViewport;
    return { top: view ? view.offsetTop : 0, height: view ? view.height : window.innerHeight };
  }

  // How much of the game's text is above what is in view, where the page
  // scrolls as a whole.
  const hiddenAbove = () => Math.max(0, inView().top - screen.getBoundingClientRect().top);

  // On a screen too small for the whole page, which then scrolls as a whole,
  // the game's text is brought into view with the keys under it, so that a
  // finger reaches them without moving the answer away; where both do not
  // fit, the text, or as much of it as fits with its foot, where the reply is.
  function bringIntoView() {
    const { top, height } = inView();
    const text = screen.getBoundingClientRect();
    const under = keys.getBoundingClientRect();
    const withKeys = { top: Math.min(text.top, under.top), bottom: Math.max(text.bottom, under.bottom) };
    const box = under.height > 0 && withKeys.bottom - withKeys.top <= height ? withKeys : text;
    let by = 0;
    if (box.bottom - box.top > height || box.bottom > top + height) {
      by = box.bottom - (top + height);
    } else if (box.top < top) {
      by = box.top - top;
    }
    if (Math.abs(by) >= 1) {
      window.scrollBy(0, by);
    }
  }

  // The page as a whole is scrolled for a new answer or a window of another
  // size (a phone's keyboard), never for a panel the player opened. The
  // reply stays at the foot of the text (it sticks there), so the answer's
  // first line goes to the top of the part of the text in view.
  function place(wholePage) {
    const newest = log.lastElementChild;
    if (!following || !newest) {
      return;
    }
    if (following === 'answer' && wholePage) {
      bringIntoView();
    }
    // Where less than the whole text is in view, an answer near the start of
    // the game could not come down below the part out of view: room is made
    // above the text.
    const hidden = hiddenAbove();
    log.style.paddingTop = '';
    if (following === 'answer' && newest.offsetTop < hidden) {
      log.style.paddingTop = `${hidden - newest.offsetTop}px`;
    }
    const end = screen.scrollHeight - screen.clientHeight;
    screen.scrollTop = following === 'answer' ? Math.min(Math.max(newest.offsetTop - hidden, 0), end) : end;
    placedTop = screen.scrollTop;
  }

  const playerTouched = (event) => {
    const typed = event.type === 'keydown'
      && (!SCROLL_KEYS.includes(event.key) || (event.key === ' ' && event.target === reply));
    if (!typed) {
      playerTouchedAt = performance.now();
    }
  };
  for (const event of ['wheel', 'touchmove', 'pointerdown', 'keydown']) {
    screen.addEventListener(event, playerTouched, { passive: true });
  }
  const playerScrolling = () => performance.now() - playerTouchedAt <= PLAYER_SCROLL_MS;
  // The page as a whole scrolled by the player (to reach a control out of
  // sight on a small screen or at a large zoom), which a window still
  // settling leaves where the player put it.
  let pageScrolledAt = -Infinity;
  for (const event of ['wheel', 'touchmove']) {
    document.addEventListener(event, () => { pageScrolledAt = performance.now(); }, { passive: true, capture: true });
  }
  const pageScrolling = () => performance.now() - pageScrolledAt <= PLAYER_SCROLL_MS;

  // A key typed just before Enter can have the browser scroll to the reply
  // only after the answer is shown (Firefox does so at its next frame). Until
  // two frames are drawn, a scroll the player did not make puts it back.
  let settleFrames = 0;
  function putBackIfMoved() {
    if (following === 'answer' && Math.abs(screen.scrollTop - placedTop) > 1 && !playerScrolling()) {
      place(true);
    }
  }
  function settleAnswer() {
    const already = settleFrames > 0;
    settleFrames = 2;
    if (already) {
      return;
    }
    const nextFrame = () => {
      putBackIfMoved();
      settleFrames -= 1;
      if (settleFrames > 0) {
        requestAnimationFrame(nextFrame);
      }
    };
    requestAnimationFrame(nextFrame);
  }
  screen.addEventListener('scroll', () => {
    if (settleFrames > 0) {
      putBackIfMoved();
    }
    if (Math.abs(screen.scrollTop - placedTop) <= 1 || !playerScrolling()) {
      return;
    }
    following = screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 2 ? 'end' : null;
    placedTop = screen.scrollTop;
  });

  // A window of another height (a phone turned, its keyboard raised) settles
  // over a few frames, the browser moving the page as it likes meanwhile:
  // until it has, the text and the reply are brought back into view at each
  // change. A browser does not always tell of it in the visual viewport's
  // own event: the page's boxes changing size are asked too. A scroll bar
  // appearing changes the width only.
  const view = window.visualViewport || window;
  const viewHeight = () => view.height || view.innerHeight;
  let heightSeen = viewHeight();
  let widthSeen = innerWidth;
  let viewResizedAt = -Infinity;
  const viewSettling = () => performance.now() - viewResizedAt <= VIEW_SETTLE_MS;
  function fitToView() {
    if (viewHeight() !== heightSeen || innerWidth !== widthSeen) {
      viewResizedAt = performance.now();
      heightSeen = viewHeight();
      widthSeen = innerWidth;
    }
    place(viewSettling());
  }
  for (const resizing of new Set([view, window])) {
    resizing.addEventListener('resize', fitToView);
  }
  window.addEventListener('scroll', () => {
    if (viewSettling() && !playerScrolling() && !pageScrolling()) {
      place(true);
    }
  });
  // A panel opening above the text, another text size, the line beside the
  // reply growing (empty lines sent): the text keeps showing what it showed.
  const resized = new ResizeObserver(fitToView);
  for (const box of [screen, log, replyLine]) {
    resized.observe(box);
  }
  // The reply reached from elsewhere with the keyboard (Tab from a control),
  // which the browser scrolls into view as little as it can: the newest
  // answer comes into view with it, as after an answer.
  reply.addEventListener('focus', () => {
    if (!touchFirst) {
      place(true);
    }
  });

  return {
    // A new answer, or a new game.
    answered() {
      following = 'answer';
      place(true);
      settleAnswer();
    },
    restart() {
      following = 'answer';
    },
    // A reply sent, and echoed: as a terminal scrolls down at a key, the
    // player reading back is brought back to the newest answer, and a page
    // the player scrolled as a whole (to reach a key on a small screen)
    // brings the text and the reply back into view. An empty line gets no
    // answer that would.
    replied() {
      following = following || 'answer';
      place(true);
    },
    // The newest answer and the reply back in view together, as after an
    // answer: a player who presses a control has stopped reading back.
    bringBack() {
      following = 'answer';
      place(true);
    },
    // Page Up and Page Down, as at a terminal.
    page(direction) {
      playerTouchedAt = performance.now();
      screen.scrollBy(0, direction * Math.max(screen.clientHeight - 40, screen.clientHeight / 2));
    },
  };
}
