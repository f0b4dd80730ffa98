// The page's terminal: it shows exactly what the game writes and edits the
// player's line as a terminal in cooked mode does (echo, Backspace, Enter
// hands the line over, Ctrl+D on an empty line ends the input). The keys
// under it type into the same line, for a touch screen. Its screen-reader
// mode is on, so that the screen can be read aloud.
import { Terminal } from './xterm.mjs';

const MOST_COLUMNS = 100; // the game's longest line has 97 characters
const FEWEST_COLUMNS = 20;
const ROWS = 30;
const ENTER = '\r';
const BACKSPACES = ['\x7f', '\b'];
const END_OF_INPUT = '\x04';
const touchFirst = matchMedia('(pointer: coarse)').matches;

// The terminal's own input, named in the page's language.
Terminal.strings.promptLabel = 'Twoja odpowiedz: numer i Enter';
const term = new Terminal({
  cols: MOST_COLUMNS,
  rows: ROWS,
  fontSize: matchMedia('(max-width: 600px)').matches ? 14 : 15,
  convertEol: true, // the game ends its lines with "\n" alone
  screenReaderMode: true,
  cursorBlink: true,
});
const terminalElement = document.getElementById('terminal');
term.open(terminalElement);
// A phone shows its keyboard of digits, with a key that sends.
term.textarea.setAttribute('inputmode', 'numeric');
term.textarea.setAttribute('enterkeyhint', 'send');

const statusLine = document.getElementById('status');
const againButton = document.getElementById('again');
const encoder = new TextEncoder();

// What the game has been given and not read yet, and whether input has ended.
let typed = [];
let inputEnded = false;
let wakeReader = null;
// The line being edited, a character at a time.
let line = [];
let playing = false;

// What tests read back: the bytes the game wrote, its exit status, whether it
// waits for a reply; and a way to hand it raw bytes, as a pipe would.
const page = {
  output: [],
  errors: [],
  status: null,
  waiting: false,
  feed: (bytes) => hand(bytes),
  end: () => endInput(),
  screen: () => [...document.querySelectorAll('.xterm-accessibility-tree > div')]
    .map((row) => row.textContent),
  columns: () => term.cols,
  firstVisibleRow: () => term.buffer.active.viewportY,
  // A row in view, as the terminal holds it (an empty one as a no-break space,
  // as the screen reader's rows have it).
  row: (at) => term.buffer.active.getLine(term.buffer.active.viewportY + at).translateToString(true) || '\u00a0',
};
window.rozbitek = page;

function wake() {
  if (wakeReader) {
    const resume = wakeReader;
    wakeReader = null;
    page.waiting = false;
    resume();
  }
}

function hand(bytes) {
  typed.push(...bytes);
  wake();
}

function endInput() {
  inputEnded = true;
  wake();
}

function lineBytes() {
  return encoder.encode(line.join(''));
}

const pageConsole = {
  take(length) {
    if (typed.length === 0) {
      return inputEnded ? new Uint8Array(0) : null;
    }
    return Uint8Array.from(typed.splice(0, length));
  },
  whenTyped() {
    return new Promise((resolve) => {
      page.waiting = true;
      wakeReader = resolve;
    });
  },
  write(fd, bytes) {
    (fd === 1 ? page.output : page.errors).push(...bytes);
    term.write(bytes);
  },
};

function edit(data) {
  // Keys that send escape sequences (arrows and the like) edit nothing here.
  if (data.startsWith('\x1b')) {
    return;
  }
  for (const key of data) {
    if (key === ENTER) {
      term.write('\r\n');
      hand([...lineBytes(), 10]);
      line = [];
    } else if (BACKSPACES.includes(key)) {
      if (line.length > 0) {
        line.pop();
        term.write('\b \b');
      }
    } else if (key === END_OF_INPUT) {
      if (line.length > 0) {
        hand(lineBytes());
        line = [];
      } else {
        endInput();
      }
    } else if (key >= ' ') {
      line.push(key);
      term.write(key);
    }
  }
}

// Whatever is typed, by a key of the keyboard or of the page.
function type(data) {
  if (playing) {
    edit(data);
  } else if (data === ENTER) {
    newGame();
  }
}

term.onData(type);

// Text that comes with no key pressed (a phone's suggestions, dictation) is
// typed too: in screen-reader mode the terminal lets it pass by, since a key
// pressed comes through its key events and must not count twice.
let keyPressed = false;
term.textarea.addEventListener('keypress', () => { keyPressed = true; }, true);
term.textarea.addEventListener('keyup', () => { keyPressed = false; }, true);
term.textarea.addEventListener('input', (event) => {
  if (event.inputType === 'insertText' && event.data && !keyPressed) {
    type(event.data);
  }
  keyPressed = false;
});

// The keys under the terminal. They never take the focus, so that a keyboard
// goes on typing into the terminal and a phone's keyboard stays closed. A
// finger types as it lifts: a browser makes no click of a tap that follows
// another too fast, and quick fingers must lose no digit.
let tapped = null;
for (const key of document.querySelectorAll('#keys button')) {
  key.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    tapped = null;
  });
  key.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'touch') {
      tapped = key;
      type(key.dataset.key);
    }
  });
  key.addEventListener('click', () => {
    if (tapped !== key) {
      type(key.dataset.key);
    }
    tapped = null;
  });
}

// A terminal as wide as the window allows, up to the game's widest line:
// narrower, it wraps long lines as a real terminal of that width does.
function fitColumns() {
  const cellWidth = term.element.querySelector('.xterm-screen').getBoundingClientRect().width / term.cols;
  const room = document.getElementById('screen').clientWidth;
  const columns = Math.max(FEWEST_COLUMNS, Math.min(MOST_COLUMNS, Math.floor(room / cellWidth)));
  if (cellWidth > 0 && columns !== term.cols) {
    term.resize(columns, ROWS);
  }
}
fitColumns();
addEventListener('resize', fitColumns);

// A finger dragged over the terminal scrolls it back and forth, a row for
// every row's height moved.
let dragFrom = null;
terminalElement.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch') {
    dragFrom = event.clientY;
  }
});
terminalElement.addEventListener('pointermove', (event) => {
  if (dragFrom === null || event.pointerType !== 'touch') {
    return;
  }
  const rowHeight = term.element.querySelector('.xterm-screen').getBoundingClientRect().height / term.rows;
  const rows = Math.trunc((event.clientY - dragFrom) / rowHeight);
  if (rows !== 0) {
    term.scrollLines(-rows);
    dragFrom += rows * rowHeight;
  }
});
for (const end of ['pointerup', 'pointercancel']) {
  terminalElement.addEventListener(end, () => { dragFrom = null; });
}

function focusTerminal() {
  // On a touch screen the keys under the terminal serve; the phone's own
  // keyboard opens only when the player taps the terminal.
  if (!touchFirst) {
    term.focus();
  }
}

async function newGame() {
  typed = [];
  inputEnded = false;
  line = [];
  page.output = [];
  page.errors = [];
  page.status = null;
  playing = true;
  term.reset();
  statusLine.textContent = 'Gra trwa.';
  againButton.hidden = true;
  focusTerminal();
  // Every game is a new instance of the program, started afresh.
  const game = await createRozbitek({ pageConsole });
  const status = await game.ccall('main', 'number', [], [], { async: true });
  playing = false;
  page.status = status;
  statusLine.textContent = (status === 0 ? 'Koniec gry.' : 'Gra przerwana: konsola zawiodla.')
    + ' Aby zagrac jeszcze raz, wybierz Enter albo "Nowa gra".';
  againButton.hidden = false;
  focusTerminal();
}

againButton.addEventListener('click', newGame);

// Kept for play without the network once the page has been opened. Each
// opening looks for a new version once the kept one serves, and a new one is
// taken the next time the game is opened.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
  navigator.serviceWorker.ready.then((registration) => registration.update()).catch(() => {});
}

newGame();
