// The keys under the game, one stop for Tab, the arrows moving between them.
// A pointer on them never takes the focus, so that a keyboard goes on typing
// into the reply and a phone's keyboard stays closed. A finger types as it
// lifts: a browser makes no click of a tap that follows another too fast,
// and quick fingers must lose no digit.
// The click a browser makes of a tap comes where the finger was, after the
// answer to an Enter may have moved the page, and would press whatever key
// is there then: a tap makes none. Where a browser makes one all the same,
// a click by a pointer just after a tap is that tap's.

// How long after a tap a click by a pointer is that tap's own.
const TAP_CLICK_MS = 1000;
const ARROWS = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function createKeys(toolbar, press) {
  const keys = [...toolbar.querySelectorAll('button')];
  let tappedAt = -Infinity;
  keys.forEach((key, at) => {
    key.tabIndex = at === 0 ? 0 : -1;
    key.addEventListener('pointerdown', (event) => {
      event.preventDefault();
    });
    key.addEventListener('pointerup', (event) => {
      if (event.pointerType === 'touch') {
        tappedAt = performance.now();
        press(key.dataset.key);
      }
    });
    key.addEventListener('touchend', (event) => event.preventDefault());
    key.addEventListener('click', (event) => {
      if (event.detail === 0 || performance.now() - tappedAt > TAP_CLICK_MS) {
        press(key.dataset.key);
      }
    });
  });
  toolbar.addEventListener('keydown', (event) => {
    const from = keys.indexOf(document.activeElement);
    let to = from;
    if (event.key in ARROWS) {
      to = (from + ARROWS[event.key] + keys.length) % keys.length;
    } else if (event.key === 'Home' || event.key === 'End') {
      to = event.key === 'Home' ? 0 : keys.length - 1;
    }
    if (from !== -1 && to !== from) {
      event.preventDefault();
      keys[from].tabIndex = -1;
      keys[to].tabIndex = 0;
      keys[to].focus();
    }
  });
}
