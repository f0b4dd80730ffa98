// The game's text on the page, and what a screen reader is told of it. The
// text is the page's own, so that a screen reader reads it as it reads any
// page: each answer goes into the log in one piece, once the game waits
// again; rules are shown, not read; "Powtórz" reads the newest answer once
// more; the end of a game is told in the status line.
import { END_NOTICE_DELAY_MS, LONGEST_SHOWN_LINE, LONGEST_SHOWN_PROMPT, SCROLLBACK } from './limits.js';
import { Lines, leftOut, rules, shortened } from './lines.js';
import { lastLines } from './record.js';
import { words } from './words.js';

// TRANSLATORS: follows every notice of a game's end, after a blank; the
// names in quotes are those of the page's key and button.
const endOfNotice = () => words(' Aby zagrać jeszcze raz, wybierz Enter albo „Nowa gra”.');
export const staleNotice = () => words('Tę grę zaczęto we wcześniejszej wersji Rozbitka i nie da się jej'
  + ' w tej dokończyć; „Zapisz” zachowa ją w pliku.') + endOfNotice();

// What the status line says as a game ends: its end, or why it could not go on.
export function endNotice({ status, loaded, failure }) {
  let notice = words('Koniec gry.');
  if (!loaded) {
    // A game that came, but not whole, is a release still being published.
    notice = failure instanceof TypeError ? words('Nie udało się wczytać gry: sprawdź połączenie z siecią.')
      : words('Trwa publikowanie nowej wersji gry: spróbuj ponownie za chwilę.');
  } else if (status !== 0) {
    notice = words('Gra przerwana: konsola zawiodła.');
  }
  return notice + endOfNotice();
}

// `onAnswer()` follows each answer shown; `onDrawn(which, same)` each
// answer that takes the place of one the page drew ('opening' or 'ahead'),
// told whether the two are the same.
export function createText({ log, prompt, said, statusLine, onAnswer, onDrawn }) {
  const lines = new Lines();
  // What the page drew before the game could write it, until the game
  // writes its own, in order: the game's opening, in the page since it was
  // built (opening.mjs), and the answer to a first reply sent while the game
  // started (the page's first script).
  const drawnOpening = () => log.querySelector(':scope > p[data-opening]');
  const answeredAhead = () => log.querySelector(':scope > p[data-ahead]');
  const drawn = () => drawnOpening() || answeredAhead();
  let shownCharacters = 0;
  let endNotice = null;

  function appendShortened(parent, text, longest = LONGEST_SHOWN_LINE) {
    for (const part of shortened(text, longest)) {
      if (typeof part === 'string') {
        parent.append(part);
      } else {
        const mark = document.createElement('span');
        mark.className = 'omitted';
        mark.dataset.omitted = String(part.omitted);
        mark.textContent = ` [${leftOut(part.omitted)}] `;
        parent.append(mark);
      }
    }
  }

  // Changed only when it changes, so that the page's own prompt stays as it was drawn.
  function showPrompt(line = lines.partial) {
    const shown = document.createElement('label');
    appendShortened(shown, line, LONGEST_SHOWN_PROMPT);
    if (shown.innerHTML !== prompt.innerHTML) {
      prompt.replaceChildren(...shown.childNodes);
    }
  }

  const hiddenFromReaders = (...children) => {
    const hidden = document.createElement('span');
    hidden.setAttribute('aria-hidden', 'true');
    hidden.append(...children);
    return hidden;
  };

  // Orca drops a live message whose text is the same as the last one it was
  // given, as a duplicate: the second of two rests in a row, or "Powtórz"
  // pressed twice, would be silent. So a message the same as the last gets a
  // no-break space at its end, which nothing shows and nobody hears.
  let lastSaid = '';
  function markIfSaidTwice(message, after = '') {
    const spoken = (node) => (node.nodeType === Node.TEXT_NODE ? node.data
      : node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true' ? ''
        : [...node.childNodes].map(spoken).join(''));
    let text = spoken(message).replace(/\s+/g, ' ').trim();
    if (text === lastSaid) {
      const mark = document.createElement('span');
      mark.className = 'said-twice';
      mark.textContent = '\u00a0';
      message.append(mark);
      text += '\u00a0';
    }
    message.append(after);
    lastSaid = text;
  }

  // What the game wrote since the last answer goes into the log as one
  // paragraph; its unfinished last line goes beside the reply.
  function show() {
    const answer = lines.answer();
    if (!answer) {
      // No line ended yet (a long reply still being read): what is on the
      // line shows beside the reply, and goes into the log when it ends.
      showPrompt(lines.line);
      return;
    }
    const paragraph = document.createElement('p');
    let { lines: written } = answer;
    if (answer.asked) {
      const asked = hiddenFromReaders();
      appendShortened(asked, answer.asked);
      paragraph.append(asked);
    }
    appendShortened(paragraph, answer.echoed);
    if (paragraph.textContent.length + written.length > SCROLLBACK) {
      // An answer longer than the scrollback: its end alone, from the start of
      // a line, and nothing older above it.
      const sent = answer.asked + answer.echoed;
      paragraph.replaceChildren();
      const whole = written;
      written = lastLines(written, SCROLLBACK);
      if (written.length === whole.length && sent && !sent.endsWith('\n')) {
        written = written.slice(written.indexOf('\n') + 1);
      }
      log.replaceChildren();
      shownCharacters = 0;
    }
    const parts = rules(written);
    const last = parts.length > 0 && !parts[parts.length - 1].rule ? parts.pop().text : '';
    for (const part of parts) {
      if (part.rule) {
        const rule = document.createElement('span');
        rule.className = 'rule';
        rule.textContent = part.rule;
        paragraph.append(hiddenFromReaders(rule, '\n'));
      } else {
        paragraph.append(part.text);
      }
    }
    // The mark of a message said twice goes at the end of its last line.
    paragraph.append(last.slice(0, -1));
    markIfSaidTwice(paragraph, last.slice(-1));
    said.replaceChildren();
    const ours = drawn();
    if (ours) {
      // What the page drew, kept from screen readers till then, gives way to
      // the game's in the same frame: the same text in the same place,
      // nothing drawn anew, and read out once, as the game's answer. Where
      // the two differ, the game's own wins.
      const same = ours.innerHTML === paragraph.innerHTML;
      ours.replaceWith(paragraph);
      onDrawn(ours.hasAttribute('data-opening') ? 'opening' : 'ahead', same);
    } else {
      log.append(paragraph);
    }
    // The prompt of an answer drawn ahead stays beside the reply until the
    // game's own answer takes its place.
    if (!answeredAhead()) {
      showPrompt();
    }
    shownCharacters += paragraph.textContent.length;
    while (shownCharacters > SCROLLBACK && log.childElementCount > 1) {
      shownCharacters -= log.firstElementChild.textContent.length;
      log.firstElementChild.remove();
    }
    onAnswer();
  }

  return {
    written: (text) => lines.written(text),
    echo: (text) => lines.echo(text),
    show,
    // The line the game waits on stays on screen before what it is handed next.
    carry() {
      if (lines.answered) {
        show();
      }
      lines.carry();
      if (!answeredAhead()) {
        prompt.textContent = '';
      }
    },

    // A new game's empty text, or the text of a game that cannot go on, shown
    // as it was. The page's own opening is kept for the game of its first
    // visit, which writes it again, and so is an answer drawn ahead with it.
    clear(text = '', { keepOpening = false } = {}) {
      if (keepOpening && drawnOpening()) {
        return;
      }
      lines.clear();
      log.replaceChildren();
      said.replaceChildren();
      prompt.textContent = '';
      shownCharacters = 0;
      this.tell('');
      if (text) {
        lines.written(text);
        show();
      }
    },

    // A game that ended before it answered the reply answered ahead (it
    // could not be loaded): the answer it never gave goes.
    withdrawAhead() {
      const ahead = answeredAhead();
      if (ahead) {
        ahead.remove();
      }
    },

    // A game brought back is played into a silent log: made live again at
    // once, it would have its last answer read out as a new one. It is live
    // again when the player next hands the game something.
    silence: () => log.setAttribute('aria-live', 'off'),
    unsilence: () => log.removeAttribute('aria-live'),

    // "Powtórz": the newest answer read aloud once more, whole, through a
    // live region of its own; it leaves the log as it was.
    repeat() {
      const newest = log.lastElementChild;
      if (newest) {
        const again = newest.cloneNode(true);
        again.querySelectorAll('.said-twice').forEach((mark) => mark.remove());
        markIfSaidTwice(again);
        said.replaceChildren(again);
      }
    },

    // A notice in the status line, a moment after the answer it follows.
    tell(notice) {
      clearTimeout(endNotice);
      if (notice) {
        endNotice = setTimeout(() => { statusLine.textContent = notice; }, END_NOTICE_DELAY_MS);
      } else {
        statusLine.textContent = '';
      }
    },

    // What the page shows of the game; a mark of characters left out as
    // "\0COUNT\0".
    shown() {
      const shown = document.createElement('div');
      shown.append(log.cloneNode(true), prompt.cloneNode(true));
      shown.querySelectorAll('.said-twice').forEach((mark) => mark.remove());
      shown.querySelectorAll('[data-omitted]').forEach((mark) => mark.replaceWith(`\0${mark.dataset.omitted}\0`));
      return shown.textContent;
    },
  };
}

// A copy of the game's text is the text itself: the page's paragraphs and
// its marks of a message said twice add nothing to it.
export function copyAsText(log, fields) {
  document.addEventListener('copy', (event) => {
    const selection = document.getSelection();
    const field = document.activeElement.closest(fields);
    const copyingField = field && field.selectionStart !== field.selectionEnd;
    if (!event.clipboardData || selection.isCollapsed || copyingField || !selection.containsNode(log, true)) {
      return;
    }
    let text = '';
    for (let at = 0; at < selection.rangeCount; at += 1) {
      const part = selection.getRangeAt(at).cloneContents();
      part.querySelectorAll('.said-twice').forEach((mark) => mark.remove());
      text += part.textContent;
    }
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
}
