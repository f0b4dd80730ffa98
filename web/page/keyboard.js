// A phone's own keyboard. While it is up, the keys under the game give way to
// it. It is up while the reply has the focus and the screen is markedly
// shorter than it has been at this width: put away by the phone's Back with
// the focus left in the reply, it leaves the keys to come back.

// Up when what is in view is shorter than this share of the tallest it has
// been at that width.
const KEYBOARD_LEAVES = 0.8;

export function watchKeyboard({ main, reply }) {
  const tallest = new Map();
  function keyboardMoved() {
    const shown = window.visualViewport;
    const height = shown ? Math.min(window.innerHeight, shown.height * shown.scale) : window.innerHeight;
    const seen = Math.max(tallest.get(window.innerWidth) || 0, height);
    tallest.set(window.innerWidth, seen);
    main.classList.toggle('typing', document.activeElement === reply && height < seen * KEYBOARD_LEAVES);
  }
  for (const resizing of new Set([window.visualViewport || window, window])) {
    resizing.addEventListener('resize', keyboardMoved);
  }
  keyboardMoved();
  reply.addEventListener('focus', keyboardMoved);
  reply.addEventListener('blur', keyboardMoved);
}
