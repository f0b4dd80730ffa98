// The reply line: what the player types, pastes, taps and clicks, handed on
// a line at a time, as a terminal in cooked mode hands it: Enter sends the
// line, Ctrl+D on a line sends it without its end and on an empty line ends
// the input. Typing always reaches the reply, wherever the player is.
import { createKeys } from './keys.js';
import { words } from './words.js';

// The page's controls, which keep their own clicks; of them, the fields keep
// their keys and pastes too.
const CONTROLS = 'button, summary, details, select, input, label, a';
export const FIELDS = 'input, select, textarea';
// Page Up and Page Down in the reply page through the game's text, as at a
// terminal (Firefox would leave the text where it is).
const PAGE_KEYS = { PageUp: -1, PageDown: 1 };

const isCtrlD = (event) => event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'd';

// `onLine(text)` takes every line sent, whenever it is sent (after a game's
// end too, where it starts the next); `ended()` tells whether Ctrl+D has
// nothing to end, `onEnd()` takes the end of input; `bringBack()` brings the
// newest answer into view with the reply. `unsent` is what the page before
// a reload it made itself had in its reply, which goes before anything typed
// here.
export function createReply({ form, reply, keys, touchFirst, ended, onLine, onEnd, onRepeat, onPage, bringBack,
  unsent = '' }) {
  // What the page's own first script took while this one was on its way,
  // from the page's first paint: handed on below, once this one listens.
  const early = window.rozbitekEarly ? window.rozbitekEarly.stop() : [];

  function sendLine(ending) {
    const line = reply.value;
    reply.value = '';
    onLine(line + ending);
  }

  function insert(text) {
    reply.setRangeText(text, reply.selectionStart, reply.selectionEnd, 'end');
  }

  function erase() {
    const start = reply.selectionStart;
    if (start !== reply.selectionEnd) {
      insert('');
    } else if (start > 0) {
      reply.setRangeText('', start - 1, start, 'end');
    }
  }

  // A key of the page, or Enter on the keyboard.
  function press(key) {
    if (key === 'enter') {
      sendLine('\n');
    } else if (key === 'erase') {
      erase();
    } else {
      insert(key);
    }
  }

  // A paste is typed as it comes: each of its line ends is an Enter, however
  // many there are and however long its lines. One with no line end goes
  // into the reply as any paste does.
  function paste(text) {
    const lines = text.replace(/\r\n?/g, '\n');
    const cut = lines.lastIndexOf('\n') + 1;
    if (cut === 0) {
      insert(lines);
      return;
    }
    const before = reply.value.slice(0, reply.selectionStart);
    reply.value = reply.value.slice(reply.selectionEnd);
    reply.setSelectionRange(0, 0);
    onLine(before + lines.slice(0, cut));
    insert(lines.slice(cut));
  }

  function endOfLine() {
    if (ended()) {
      return;
    }
    if (reply.value) {
      sendLine('');
    } else {
      onEnd();
    }
  }

  // The reply takes the keys, and the newest answer and the reply come back
  // into view together (focused as it stands, a reply at the foot of a page
  // taller than the window would push the answer out of view). On a touch
  // screen the keys under the game serve; the phone's own keyboard opens
  // only when the player taps the reply.
  function focus() {
    if (!touchFirst) {
      reply.focus({ preventScroll: true });
    }
    bringBack();
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    press('enter');
  });
  reply.addEventListener('keydown', (event) => {
    if (isCtrlD(event)) {
      event.preventDefault();
      endOfLine();
    } else if (event.key in PAGE_KEYS && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey) {
      event.preventDefault();
      onPage(PAGE_KEYS[event.key]);
    }
  });

  // A click on the game's text that selects nothing leaves the reply focused,
  // as a terminal takes the keys wherever it is clicked; a selection made for
  // copying stays. On a touch screen the phone's keyboard opens only when the
  // player taps the reply: a tap on the text keeps it open if it was, and
  // leaves it closed if it was not.
  let pointer = 'mouse';
  let replyWasFocused = false;
  document.addEventListener('pointerdown', (event) => {
    pointer = event.pointerType;
    replyWasFocused = document.activeElement === reply;
  }, true);
  document.addEventListener('mousedown', (event) => {
    if (pointer === 'touch' && replyWasFocused && !event.target.closest(CONTROLS)) {
      event.preventDefault();
    }
  });
  document.addEventListener('click', (event) => {
    if (event.target.closest(CONTROLS) || !document.getSelection().isCollapsed
        || (pointer === 'touch' && !replyWasFocused)) {
      return;
    }
    reply.focus({ preventScroll: true });
  });
  // A key typed anywhere but in a field goes to the reply: on a button too,
  // which keeps only Enter, Space, Tab and the arrows, so that a digit and
  // Enter play the next turn whatever was pressed last. A field (the lists of
  // the settings) keeps its keys.
  document.addEventListener('keydown', (event) => {
    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.code === 'KeyR') {
      event.preventDefault();
      onRepeat();
      return;
    }
    const inField = event.target.closest(FIELDS);
    if (event.key === 'Escape' && !inField) {
      const panel = event.target.closest('details[open]');
      if (panel) {
        panel.open = false;
      }
      return;
    }
    if (event.defaultPrevented || inField || event.isComposing) {
      return;
    }
    const onControl = event.target.closest(CONTROLS);
    if (isCtrlD(event)) {
      endOfLine();
    } else if (event.ctrlKey || event.metaKey || event.altKey) {
      return;
    } else if (event.key === 'Enter' && !onControl) {
      press('enter');
    } else if (event.key === 'Backspace') {
      erase();
    } else if ([...event.key].length === 1 && !(event.key === ' ' && onControl)) {
      insert(event.key);
    } else {
      return;
    }
    event.preventDefault();
    reply.focus({ preventScroll: true });
  });
  // A paste anywhere but in a field goes to the reply.
  document.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    const inReply = event.target === reply;
    if ((!inReply && event.target.closest(FIELDS)) || (inReply && !/[\r\n]/.test(text))) {
      return;
    }
    event.preventDefault();
    if (!inReply && !touchFirst) {
      reply.focus({ preventScroll: true });
    }
    paste(text);
  });

  // A panel closed, with a pointer, a key or Escape, gives the keys back to
  // the reply; inside an open panel its own controls keep them. Told by the
  // panel's `open` as it changes, within the click or key that closed it:
  // the `toggle` event comes a task later, and an Enter typed in between
  // would open the panel again.
  const closed = new MutationObserver((changes) => {
    for (const { target: panel } of changes) {
      if (!panel.open && (panel.contains(document.activeElement) || document.activeElement === document.body)) {
        focus();
      }
    }
  });
  for (const panel of document.querySelectorAll('header details')) {
    closed.observe(panel, { attributes: true, attributeFilter: ['open'] });
  }

  createKeys(keys, press);
  // In the order they were sent: what the page before had unsent, then each
  // line and paste, each taking up what stood in the reply before it, and
  // last what was typed since, which stays in the reply.
  const typedSince = reply.value;
  reply.value = unsent;
  for (const [how, text] of early) {
    reply.setSelectionRange(reply.value.length, reply.value.length);
    if (how === 'line') {
      sendLine(text);
    } else {
      paste(text);
    }
  }
  reply.value += typedSince;
  reply.setSelectionRange(reply.value.length, reply.value.length);

  return {
    focus,
    // Once a game has ended, Enter starts a new one, which the reply says.
    // TRANSLATORS: shown in the empty reply once a game has ended.
    hint: (ended) => { reply.placeholder = ended ? words('Enter: nowa gra') : ''; },
  };
}
