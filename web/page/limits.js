// The page's limits and waits, in one place: its modules take them from here,
// and so do its tests, which hold the page to them.

// Characters of the game shown on the page, as a terminal keeps a few
// thousand rows: enough to read a long game back, never enough to slow it.
export const SCROLLBACK = 200000;
// The longest line the player sent that is shown whole, in the text and
// beside the reply, where it is shortened sooner, so that the reply stays in
// view and its name short.
export const LONGEST_SHOWN_LINE = 2000;
export const LONGEST_SHOWN_PROMPT = 80;
// The end of a game is told a moment after its last answer, so that the two
// are never read aloud out of order.
export const END_NOTICE_DELAY_MS = 100;

// Characters of the record, for "Zapisz": the whole of any game a person
// plays (ten thousand turns are 1.7 million), and the newest part of one that
// an endless paste played.
export const RECORD_LIMIT = 2 << 20;
// Characters of the kept game's replies: thousands of turns typed, or a long
// paste; and of the end of its record, by which a later release tells whether
// it can play the game on.
export const KEPT_REPLIES_LIMIT = 1 << 20;
export const KEPT_RECORD_LIMIT = 1 << 18;
// How long a reloaded tab waits for its own game, which the page it replaced
// may still hold.
export const OWN_GAME_WAIT_MS = 3000;

// The longest the game plays on without letting the page answer the player,
// however much was handed to it (a browser's long task).
export const LONGEST_PLAY_MS = 50;

// How long the page waits for a worker to say which release it serves, for
// the server to say whether there is a new one, and for a new release the
// browser finds to be stored whole.
export const RELEASE_ANSWER_MS = 1000;
export const RELEASE_CHECK_MS = 3000;
export const RELEASE_STORED_MS = 10000;
