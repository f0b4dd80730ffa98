// The page's terminal: it shows exactly what the game writes and edits the
// player's line as a terminal in cooked mode does (echo, Backspace, Enter
// hands the line over, Ctrl+D on an empty line ends the input). Its
// screen-reader mode is on, so that the screen can be read aloud.
import { Terminal } from './xterm.mjs';

const COLUMNS = 100; // the game's longest line has 97 characters
const ROWS = 30;
const ENTER = '\r';
const BACKSPACES = ['\x7f', '\b'];
const END_OF_INPUT = '\x04';

const term = new Terminal({
  cols: COLUMNS,
  rows: ROWS,
  convertEol: true, // the game ends its lines with "\n" alone
  screenReaderMode: true,
  cursorBlink: true,
});
term.open(document.getElementById('terminal'));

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

term.onData((data) => {
  if (playing) {
    edit(data);
  } else if (data === ENTER) {
    newGame();
  }
});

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
  term.focus();
  // Every game is a new instance of the program, started afresh.
  const game = await createRozbitek({ pageConsole });
  const status = await game.ccall('main', 'number', [], [], { async: true });
  playing = false;
  page.status = status;
  statusLine.textContent = `Koniec gry (kod wyjscia ${status}). Nacisnij Enter albo przycisk `
    + '"Nowa gra", aby zagrac jeszcze raz.';
  againButton.hidden = false;
  term.focus();
}

againButton.addEventListener('click', newGame);
newGame();
