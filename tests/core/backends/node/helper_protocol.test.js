// The window helper script's program, driven over its standard input and output with the line protocol,
// under helper_harness.js (the stand-ins of JavaScript for Automation over a small fixture desktop).
//
//   node tests/core/backends/node/helper_protocol.test.js [SCRIPT]
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const script = process.argv[2] || path.join(__dirname, '..', '..', '..', '..', 'resources', 'QuillmereWindowHelper');
const harness = path.join(__dirname, 'helper_harness.js');

const STAMP = 1767225600.25;
const tokenFor = (pid, number, stamp = STAMP) => JSON.stringify([pid, stamp, number]);

function textEdit(windows, extra = {}) {
  return { pid: 512, name: 'TextEdit', bundleID: 'com.apple.TextEdit', launchTime: STAMP, windows, ...extra };
}
const docWindow = { number: 31, name: 'Doc', position: [10, 30], size: [800, 600], fullScreen: false, focused: true };
const otherWindow = { number: 32, name: 'Other', position: [100, 100], size: [300, 200] };

// Runs the helper with `fixture`, writes `lines` (objects are JSON-encoded; strings and Buffers go as
// they are, each followed by a line feed) and answers the parsed answer lines and the final desktop.
function runHelper(fixture, lines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-helper-'));
  try {
    const fixturePath = path.join(dir, 'fixture.json');
    const statePath = path.join(dir, 'state.json');
    fs.writeFileSync(fixturePath, JSON.stringify(fixture));
    const input = Buffer.concat(lines.map((l) => {
      if (Buffer.isBuffer(l)) return Buffer.concat([l, Buffer.from('\n')]);
      return Buffer.from((typeof l === 'string' ? l : JSON.stringify(l)) + '\n', 'utf8');
    }));
    const result = spawnSync(process.execPath, [harness, script, fixturePath, statePath], { input, timeout: 20000 });
    assert.strictEqual(result.status, 0, 'the helper failed: ' + result.stderr);
    const output = result.stdout.toString('utf8');
    assert.ok(output === '' || output.endsWith('\n'), 'every answer ends with a line feed');
    const answers = output.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
    const state = JSON.parse(fs.readFileSync(statePath, 'utf8'));
    return { answers, state, windows: (pid) => state.processes.find((p) => p.pid === pid).windows };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the script declares version 13, has a quoted heredoc and hands its program to osascript', () => {
  const text = fs.readFileSync(script, 'utf8');
  assert.match(text, /^#!\/bin\/bash\n/);
  assert.match(text, /const VERSION = 13;/);
  assert.match(text, /<<'JXA'/);
  assert.match(text, /\nexec \/usr\/bin\/osascript -l JavaScript -e "\$program"\n$/);
  assert.match(text.split('\n').slice(0, 12).join('\n'), /Protocol, version 13/);
});

test('framing: blank lines get no answer, other lines one each, in order', () => {
  const { answers } = runHelper({ processes: [] }, [
    { id: 1, op: 'ping' }, '', '   \t', 'not json', Buffer.from([0xff, 0xfe, 0x7b]), '[1,2]', { id: 2, op: 'version' },
  ]);
  assert.deepStrictEqual(answers, [
    { id: 1, ok: true, events: [] },
    { id: null, ok: false, error: -50, message: 'Not a JSON request.' },
    { id: null, ok: false, error: -50, message: 'Not a JSON request.' },
    { id: null, ok: false, error: -50, message: 'Not a JSON request.' },
    { id: 2, ok: true, events: [], value: 13 },
  ]);
});

test('a locked or unknown console session: version and ping still answer, everything else fails', () => {
  for (const consoleLocked of [true, null, 'yes']) {
    const { answers, state } = runHelper({ consoleLocked, processes: [textEdit([docWindow])] }, [
      { id: 1, op: 'version' }, { id: 2, op: 'ping' }, { id: 3, op: 'checkSessionAvailable' },
      { id: 4, op: 'setWindowPosition', pid: 512, values: [0, 0] },
    ]);
    assert.deepStrictEqual(answers[0], { id: 1, ok: true, events: [], value: 13 });
    assert.deepStrictEqual(answers[1], { id: 2, ok: true, events: [] });
    for (const a of answers.slice(2)) {
      assert.strictEqual(a.ok, false);
      assert.strictEqual(a.error, -2700);
      assert.strictEqual(a.helperError, 'sessionUnavailable');
      assert.strictEqual(a.message, 'The console session is locked or its availability could not be determined.');
    }
    assert.strictEqual(state.eventCount, 0, 'no Apple event while the session is unavailable');
  }
});

test('malformed requests are refused before any Apple event', () => {
  const { answers, state } = runHelper({ processes: [textEdit([docWindow])] }, [
    { id: 1, op: 'frobnicate', pid: 512 },
    { id: 2, op: 'setWindowFrame', pid: 512, values: [1, 2, 3] },
    { id: 3, op: 'setWindowSize', pid: 512, values: [1, 'x'] },
    { id: 4, op: 'setWindowPosition', values: [1, 2] },
    { id: 5, op: 'listWindows', pid: 0 },
    { id: 6, op: 'setWindowFrame', pid: 512, token: '', values: [1, 2, 3, 4] },
    { id: 7, op: 'setProcessVisible', pid: 512, values: [2] },
    { id: 8, op: 'quitApplication', bundleID: 'com.apple.Text Edit' },
  ]);
  const failures = answers.map((a) => [a.id, a.error, a.message]);
  assert.deepStrictEqual(failures, [
    [1, -1708, 'Unknown op frobnicate.'],
    [2, -50, 'Invalid frame values.'],
    [3, -50, 'Invalid frame values.'],
    [4, -50, 'Missing pid.'],
    [5, -50, 'Missing pid.'],
    [6, -50, 'Invalid window identity.'],
    [7, -50, 'Invalid visibility request.'],
    [8, -50, 'Not a bundle identifier.'],
  ]);
  assert.strictEqual(state.eventCount, 0);
  assert.deepStrictEqual(state.quits, []);
});

test('listWindows describes each window, with tokens and window numbers', () => {
  const { answers } = runHelper({ processes: [textEdit([docWindow, otherWindow])] }, [{ id: 9, op: 'listWindows', pid: 512 }]);
  const [answer] = answers;
  assert.strictEqual(answer.ok, true);
  assert.ok(answer.events.length >= 5, 'five reads of the window attributes and names, and the lookup');
  assert.strictEqual(answer.windows.isPartial, false);
  assert.deepStrictEqual(answer.windows.windows[0], {
    token: tokenFor(512, 31), windowID: 31, role: 'AXWindow', subrole: 'AXStandardWindow', title: 'Doc',
    frame: [10, 30, 800, 600], isMinimized: false, isFullScreen: false, isFocused: true, isMovable: true,
    isResizable: true, hasCloseButton: true, hasMinimizeButton: true, hasZoomButton: true,
  });
  assert.strictEqual(answer.windows.windows[1].isFocused, null);
});

test('listWindows: two windows with one frame get no window number; an inconsistent window makes it partial', () => {
  const twin = { ...otherWindow, number: 33, name: 'Twin', position: [10, 30], size: [800, 600] };
  const renamed = { ...otherWindow, number: 34, name: 'Shown', title: 'Changed', position: [500, 500] };
  const { answers } = runHelper({ processes: [textEdit([docWindow, twin, renamed])] }, [{ id: 1, op: 'listWindows', pid: 512 }]);
  const list = answers[0].windows;
  assert.strictEqual(list.isPartial, true);
  assert.deepStrictEqual(list.windows.map((w) => [w.title, w.windowID, w.token]), [
    ['Doc', null, tokenFor(512, null)], ['Twin', null, tokenFor(512, null)],
  ]);
});

test('setWindowFrame by frame: readback writes position then size once; an unchanged frame writes nothing', () => {
  const { answers, windows } = runHelper({ processes: [textEdit([docWindow, otherWindow])] }, [
    { id: 1, op: 'setWindowFrame', pid: 512, from: [10, 30, 800, 600], values: [0, 25, 1000, 700], readback: true },
    { id: 2, op: 'setWindowFrame', pid: 512, from: [100, 100, 300, 200], values: [100, 100, 300, 200] },
    { id: 3, op: 'setWindowFrame', pid: 512, from: [100, 100, 300, 200], values: [50, 60, 320, 240], mayBeFullScreen: false },
  ]);
  assert.deepStrictEqual(answers.map((a) => a.ok), [true, true, true]);
  const [doc, other] = windows(512);
  assert.deepStrictEqual(doc.writes, [['position', [0, 25]], ['size', [1000, 700]]]);
  // Without readback: size, then the move, then the size once more.
  assert.deepStrictEqual(other.writes, [['size', [320, 240]], ['position', [50, 60]], ['size', [320, 240]]]);
  assert.deepStrictEqual([other.position, other.size], [[50, 60], [320, 240]]);
});

test('a frame that matches no window falls back to the process\'s first window', () => {
  const { windows } = runHelper({ processes: [textEdit([docWindow, otherWindow])] }, [
    { id: 1, op: 'setWindowPosition', pid: 512, from: [0, 0, 0, 0], values: [7, 8] },
  ]);
  assert.deepStrictEqual(windows(512)[0].position, [7, 8]);
});

test('a token write answers the frame reached, with the application\'s own limits', () => {
  const limited = { ...otherWindow, minSize: [400, 250] };
  const { answers, windows } = runHelper({ processes: [textEdit([docWindow, limited])] }, [
    { id: 4, op: 'setWindowFrame', pid: 512, token: tokenFor(512, 32), values: [5, 25, 350, 220] },
    { id: 5, op: 'validateWindow', pid: 512, token: tokenFor(512, 32) },
  ]);
  assert.deepStrictEqual(answers[0].frame, [5, 25, 400, 250]);
  assert.deepStrictEqual(answers[1].frame, [5, 25, 400, 250]);
  assert.deepStrictEqual(windows(512)[0].writes, [], 'the other window is untouched');
});

test('stale and invalid tokens are refused', () => {
  const { answers } = runHelper({ processes: [textEdit([docWindow])] }, [
    { id: 1, op: 'raiseWindow', pid: 512, token: tokenFor(512, 31, STAMP + 10) },
    { id: 2, op: 'raiseWindow', pid: 512, token: tokenFor(512, null) },
    { id: 3, op: 'raiseWindow', pid: 512, token: 'not a token' },
    { id: 4, op: 'raiseWindow', pid: 512, token: tokenFor(512, 99) },
    { id: 5, op: 'validateWindow', pid: 512, from: [10, 30, 800, 600] },
  ]);
  assert.deepStrictEqual(answers.map((a) => [a.error, a.message]), [
    [-1728, 'The window identity is no longer available. Read the windows again.'],
    [-1728, 'The window identity is invalid. Read the windows again.'],
    [-1728, 'The window identity is invalid. Read the windows again.'],
    [-1728, 'The original window no longer exists.'],
    [-50, 'Missing strict window identity.'],
  ]);
});

test('leaving full screen: 1 after the window settles out of it, 0 without the attribute', () => {
  const full = { ...docWindow, fullScreen: true, position: [0, 0], size: [1440, 900] };
  const { answers, windows, state } = runHelper({ processes: [textEdit([full, otherWindow])] }, [
    { id: 1, op: 'exitFullScreenIfNeeded', pid: 512, token: tokenFor(512, 31) },
    { id: 2, op: 'exitFullScreenIfNeeded', pid: 512, token: tokenFor(512, 32) },
  ]);
  assert.deepStrictEqual(answers.map((a) => [a.ok, a.value]), [[true, 1], [true, 0]]);
  assert.strictEqual(windows(512)[0].fullScreen, false);
  assert.deepStrictEqual(windows(512)[0].writes, [['AXFullScreen', false]]);
  assert.ok(state.now - 1767225600000 >= 750, 'no earlier than 750 ms after the write');
});

test('a window that never settles fails after the full-screen deadline', () => {
  const stuck = { ...docWindow, fullScreen: true, fullScreenDelayMs: 60000 };
  const { answers } = runHelper({ processes: [textEdit([stuck])] }, [
    { id: 1, op: 'exitFullScreenIfNeeded', pid: 512, token: tokenFor(512, 31) },
  ]);
  assert.deepStrictEqual([answers[0].error, answers[0].message],
    [-2700, 'The window did not settle in the requested fullscreen state.']);
});

test('window commands: minimize, raise, close', () => {
  const { answers, state, windows } = runHelper({ processes: [textEdit([docWindow, otherWindow])] }, [
    { id: 1, op: 'raiseWindow', pid: 512, token: tokenFor(512, 32) },
    { id: 2, op: 'minimizeWindow', pid: 512, token: tokenFor(512, 31) },
    { id: 3, op: 'closeWindow', pid: 512, from: [100, 100, 300, 200] },
  ]);
  assert.deepStrictEqual(answers.map((a) => a.ok), [true, true, true]);
  assert.strictEqual(state.processes[0].frontmost, true);
  const [other, doc] = windows(512);  // raised: Other is first now
  assert.strictEqual(doc.minimized, true);
  assert.strictEqual(other.closed, true);
});

test('an application that refuses to come to the front fails the raise', () => {
  const { answers } = runHelper({ processes: [textEdit([docWindow], { refusesFrontmost: true })] }, [
    { id: 1, op: 'raiseWindow', pid: 512, token: tokenFor(512, 31) },
  ]);
  assert.deepStrictEqual([answers[0].error, answers[0].message], [-2700, 'The application did not become frontmost.']);
});

test('process visibility and hiding are verified', () => {
  const { answers, state } = runHelper({ processes: [textEdit([docWindow])] }, [
    { id: 1, op: 'setProcessVisible', pid: 512, values: [0] },
    { id: 2, op: 'setProcessVisible', pid: 512, values: [1] },
    { id: 3, op: 'hideApplication', pid: 512 },
  ]);
  assert.deepStrictEqual(answers.map((a) => a.ok), [true, true, true]);
  assert.strictEqual(state.processes[0].visible, false);
});

test('quitApplication hands the identifier to a child osascript with null input and output', () => {
  const { answers, state } = runHelper({ processes: [textEdit([docWindow])] }, [
    { id: 1, op: 'quitApplication', bundleID: 'com.apple.TextEdit' },
    { id: 2, op: 'quitApplication', pid: 512, token: tokenFor(512, 31), bundleID: 'com.other.App' },
  ]);
  assert.deepStrictEqual(answers[0], { id: 1, ok: true, events: [] });
  assert.deepStrictEqual([answers[1].error, answers[1].message], [-50, 'The quit target does not own this window.']);
  assert.strictEqual(state.quits.length, 1);
  const [quit] = state.quits;
  assert.strictEqual(quit.executable.path, '/usr/bin/osascript');
  assert.strictEqual(quit.arguments[quit.arguments.length - 1], 'com.apple.TextEdit');
  assert.ok(quit.stdinIsNull && quit.stdoutIsNull);
});

test('a failed quit answers the number at the end of the error text, else -2700', () => {
  for (const [stderr, number] of [['execution error: Not authorized. (-1743)\n', -1743], ['it broke\n', -2700]]) {
    const { answers } = runHelper({ quit: { status: 1, stderr }, processes: [] }, [
      { id: 1, op: 'quitApplication', bundleID: 'com.apple.TextEdit' },
    ]);
    assert.deepStrictEqual([answers[0].error, answers[0].message], [number, stderr.trim()]);
  }
});

test('Apple event refusals pass through with the system\'s numbers', () => {
  for (const [denial, number] of [['automation', -1743], ['accessibility', -25211]]) {
    const { answers } = runHelper({ denial, processes: [textEdit([docWindow])] }, [
      { id: 1, op: 'listWindows', pid: 512 },
    ]);
    assert.strictEqual(answers[0].error, number);
    assert.ok(answers[0].events.length >= 1);
  }
});

test('an unreadable public window list fails the identity', () => {
  const { answers } = runHelper({ windowListUnreadable: true, processes: [textEdit([docWindow])] }, [
    { id: 1, op: 'validateWindow', pid: 512, token: tokenFor(512, 31) },
  ]);
  assert.deepStrictEqual([answers[0].error, answers[0].message], [-2700, 'The public window list could not be read.']);
});

test('a process that has gone is not reached through a remembered reference', () => {
  const { answers } = runHelper({ processes: [textEdit([docWindow], { running: false })] }, [
    { id: 1, op: 'prepareProcess', pid: 512 },
  ]);
  assert.strictEqual(answers[0].error, -1728);
});
