// Runs the JavaScript program of the window helper script the way osascript would, inside a vm context
// whose globals stand in for what JavaScript for Automation offers it: ObjC.import, the $ bridge (standard
// input read with fs.readSync(0), standard output, NSRunningApplication, NSTask, the I/O registry and the
// window list), Application("System Events") over a small desktop described by a fixture, delay() on a
// virtual clock, and console on standard error. Then it calls run(argv).
//
//   node helper_harness.js SCRIPT FIXTURE.json [STATE-OUT.json]
//
// When the program returns (its standard input closed), the desktop's final state is written to
// STATE-OUT.json, with every quit request the program made.
'use strict';

const fs = require('fs');
const vm = require('vm');

const [scriptPath, fixturePath, statePath] = process.argv.slice(2);
const fixture = JSON.parse(fs.readFileSync(fixturePath, 'utf8'));

// ---- The program: the text between the front end's heredoc and the terminating "JXA" line ----------------

function extractProgram(text) {
  const lines = text.split('\n');
  const start = lines.findIndex((l) => /<<'JXA'/.test(l));
  const end = lines.findIndex((l, i) => i > start && l === 'JXA');
  if (start < 0 || end < 0) throw new Error('no JXA program in ' + scriptPath);
  return lines.slice(start + 1, end).join('\n') + '\n';
}

// ---- Virtual time -------------------------------------------------------------------------------------------

let nowMs = fixture.startTime !== undefined ? fixture.startTime : 1767225600000;
const eventCost = fixture.eventCostMs !== undefined ? fixture.eventCostMs : 2;
class FakeDate extends Date {
  static now() { return nowMs; }
}
function advance(ms) {
  nowMs += ms;
  settleTransitions();
}

// ---- The desktop ----------------------------------------------------------------------------------------

const desktop = {
  displays: fixture.displays || [[0, 0, 1440, 900]],
  processes: (fixture.processes || []).map((p) => ({
    pid: p.pid,
    seId: p.seId !== undefined ? p.seId : p.pid + 10000,
    name: p.name || 'App',
    bundleID: p.bundleID === undefined ? 'com.example.app' : p.bundleID,
    launchTime: p.launchTime === undefined ? 1767225600.25 : p.launchTime,
    running: p.running !== false,
    visible: p.visible !== false,
    frontmost: p.frontmost === true,
    refusesFrontmost: p.refusesFrontmost === true,
    windows: (p.windows || []).map((w) => ({
      number: w.number,
      name: w.name === undefined ? 'Window' : w.name,
      title: w.title,  // the AXTitle value when it differs from the name
      position: w.position || [0, 25],
      size: w.size || [800, 600],
      minSize: w.minSize || [0, 0],
      minimized: w.minimized === true,
      hasFullScreen: w.fullScreen !== undefined,
      fullScreen: w.fullScreen === true,
      fullScreenDelay: w.fullScreenDelayMs !== undefined ? w.fullScreenDelayMs : 700,
      transition: null,
      restoreFrame: null,
      focused: w.focused,
      role: w.role === undefined ? 'AXWindow' : w.role,
      subrole: w.subrole === undefined ? 'AXStandardWindow' : w.subrole,
      buttons: w.buttons || ['AXCloseButton', 'AXMinimizeButton', 'AXFullScreenButton', 'AXZoomButton'],
      movable: w.movable !== false,
      resizable: w.resizable !== false,
      layer: w.layer || 0,
      closed: false,
      writes: [],
    })),
  })),
  extraPublic: fixture.publicWindows || [],
  consoleLocked: Object.prototype.hasOwnProperty.call(fixture, 'consoleLocked') ? fixture.consoleLocked : false,
  windowListUnreadable: fixture.windowListUnreadable === true,
  denial: fixture.denial || null,  // "automation" or "accessibility"
  quitResult: fixture.quit || { status: 0, stderr: '' },
  quits: [],
  eventCount: 0,
};

function liveWindows(proc) {
  return proc.windows.filter((w) => !w.closed);
}

function displayFor(w) {
  return desktop.displays[0];
}

function settleTransitions() {
  for (const proc of desktop.processes) {
    for (const w of proc.windows) {
      if (w.transition && nowMs >= w.transition.at) {
        const entering = w.transition.to;
        w.transition = null;
        if (entering && !w.fullScreen) {
          w.restoreFrame = [w.position[0], w.position[1], w.size[0], w.size[1]];
          const d = displayFor(w);
          w.position = [d[0], d[1]];
          w.size = [d[2], d[3]];
        } else if (!entering && w.fullScreen && w.restoreFrame) {
          w.position = [w.restoreFrame[0], w.restoreFrame[1]];
          w.size = [w.restoreFrame[2], w.restoreFrame[3]];
        }
        w.fullScreen = entering;
      }
    }
  }
}

function appleEventError(number, message) {
  const e = new Error(message);
  e.errorNumber = number;
  return e;
}

// Every call into System Events is one Apple event: it costs virtual time and may be refused.
function event() {
  desktop.eventCount += 1;
  advance(eventCost);
  if (desktop.denial === 'automation') throw appleEventError(-1743, 'Not authorized to send Apple events to System Events.');
  if (desktop.denial === 'accessibility') {
    throw appleEventError(-25211, 'System Events got an error: Quillmere is not allowed assistive access. (-25211)');
  }
}

function noSuchObject() {
  return appleEventError(-1728, "Can't get object.");
}

// ---- System Events object specifiers --------------------------------------------------------------------

const ATTRIBUTE_ORDER = ['AXFocused', 'AXFullScreen', 'AXTitle', 'AXPosition', 'AXSize', 'AXMinimized', 'AXRole',
  'AXSubrole', 'AXFrame'];

function attributesOf(w) {
  const list = [];
  for (const name of ATTRIBUTE_ORDER) {
    switch (name) {
      case 'AXFocused':
        if (w.focused !== undefined) list.push({ name, value: w.focused, settable: false });
        break;
      case 'AXFullScreen':
        if (w.hasFullScreen) list.push({ name, value: w.fullScreen, settable: true });
        break;
      case 'AXTitle': list.push({ name, value: w.title !== undefined ? w.title : w.name, settable: false }); break;
      case 'AXPosition': list.push({ name, value: w.position.slice(), settable: w.movable }); break;
      case 'AXSize': list.push({ name, value: w.size.slice(), settable: w.resizable }); break;
      case 'AXMinimized': list.push({ name, value: w.minimized, settable: true }); break;
      case 'AXRole': list.push({ name, value: w.role, settable: false }); break;
      case 'AXSubrole': list.push({ name, value: w.subrole, settable: false }); break;
      case 'AXFrame': {
        const [x, y] = w.position;
        const [width, height] = w.size;
        list.push({ name, value: [x, y, x + width, y + height], settable: false });
        break;
      }
    }
  }
  return list;
}

function matchesFilter(attribute, filter) {
  if (filter._or) return filter._or.some((f) => matchesFilter(attribute, f));
  return Object.keys(filter).every((k) => attribute[k] === filter[k]);
}

function processById(seId) {
  const proc = desktop.processes.find((p) => p.seId === seId && p.running);
  if (!proc) throw noSuchObject();
  return proc;
}

function setWindowAttribute(w, name, value) {
  w.writes.push([name, Array.isArray(value) ? value.slice() : value]);
  switch (name) {
    case 'AXFullScreen':
      if (!w.hasFullScreen) throw noSuchObject();
      if (value === w.fullScreen && !w.transition) return;
      w.transition = { to: value === true, at: nowMs + w.fullScreenDelay };
      return;
    case 'AXMinimized':
      w.minimized = value === true;
      return;
    default:
      throw appleEventError(-10003, 'Access not allowed.');
  }
}

function windowRef(procRef, locate) {
  const resolve = () => {
    const windows = liveWindows(procRef.resolve());
    const w = locate(windows);
    if (!w) throw noSuchObject();
    return w;
  };
  const ref = {};
  Object.defineProperty(ref, 'position', {
    get() { return () => { event(); return resolve().position.slice(); }; },
    set(v) {
      event();
      const w = resolve();
      w.writes.push(['position', v.slice()]);
      if (w.movable) w.position = [v[0], v[1]];
    },
  });
  Object.defineProperty(ref, 'size', {
    get() { return () => { event(); return resolve().size.slice(); }; },
    set(v) {
      event();
      const w = resolve();
      w.writes.push(['size', v.slice()]);
      if (w.resizable) w.size = [Math.max(v[0], w.minSize[0]), Math.max(v[1], w.minSize[1])];
    },
  });
  ref.attributes = {
    name() { event(); return attributesOf(resolve()).map((a) => a.name); },
    byName(name) {
      const attribute = {};
      Object.defineProperty(attribute, 'value', {
        get() {
          return () => {
            event();
            const a = attributesOf(resolve()).find((x) => x.name === name);
            if (!a) throw noSuchObject();
            return a.value;
          };
        },
        set(v) { event(); setWindowAttribute(resolve(), name, v); },
      });
      return attribute;
    },
  };
  ref.buttons = {
    whose(filter) {
      return {
        at(i) {
          return {
            click() {
              event();
              const w = resolve();
              const matching = w.buttons.filter((b) => filter.subrole === undefined || b === filter.subrole);
              if (i >= matching.length) throw noSuchObject();
              if (matching[i] === 'AXCloseButton') w.closed = true;
            },
          };
        },
      };
    },
  };
  ref.actions = {
    byName(name) {
      return {
        perform() {
          event();
          const w = resolve();
          if (name !== 'AXRaise') throw noSuchObject();
          const proc = procRef.resolve();
          proc.windows.splice(proc.windows.indexOf(w), 1);
          proc.windows.unshift(w);
        },
      };
    },
  };
  return ref;
}

function processRef(seId) {
  const ref = { resolve: () => processById(seId) };
  Object.defineProperty(ref, 'frontmost', {
    get() { return () => { event(); return ref.resolve().frontmost; }; },
    set(v) {
      event();
      const proc = ref.resolve();
      if (proc.refusesFrontmost) return;
      for (const p of desktop.processes) p.frontmost = false;
      proc.frontmost = v === true;
    },
  });
  Object.defineProperty(ref, 'visible', {
    get() { return () => { event(); return ref.resolve().visible; }; },
    set(v) { event(); ref.resolve().visible = v === true; },
  });
  const windows = () => liveWindows(ref.resolve());
  ref.windows = {
    position() { event(); return windows().map((w) => w.position.slice()); },
    size() { event(); return windows().map((w) => w.size.slice()); },
    name() { event(); return windows().map((w) => w.name); },
    at(i) { return windowRef(ref, (ws) => ws[i]); },
    byName(n) { return windowRef(ref, (ws) => ws.find((w) => w.name === n)); },
    buttons: { subrole() { event(); return windows().map((w) => w.buttons.slice()); } },
    attributes: {
      whose(filter) {
        const selected = () => windows().map((w) => attributesOf(w).filter((a) => matchesFilter(a, filter)));
        return {
          name() { event(); return selected().map((as) => as.map((a) => a.name)); },
          value() { event(); return selected().map((as) => as.map((a) => a.value)); },
          settable() { event(); return selected().map((as) => as.map((a) => a.settable)); },
          properties() { event(); return selected().map((as) => as.map((a) => ({ name: a.name, value: a.value, settable: a.settable }))); },
        };
      },
      byName(name) {
        return {
          value() {
            event();
            return windows().map((w) => {
              const a = attributesOf(w).find((x) => x.name === name);
              return a ? a.value : null;
            });
          },
        };
      },
    },
  };
  return ref;
}

const systemEventsApplication = {
  processes: {
    whose(filter) {
      return {
        id() {
          event();
          return desktop.processes.filter((p) => p.running && p.pid === filter.unixId).map((p) => p.seId);
        },
      };
    },
    byId(seId) { return processRef(seId); },
  },
};

function Application(name) {
  if (name !== 'System Events') throw new Error('unexpected application ' + name);
  return systemEventsApplication;
}

// ---- The $ bridge -------------------------------------------------------------------------------------------

function nsData(buffer) {
  return {
    buffer,
    get length() { return this.buffer.length; },
  };
}

function nsString(text) {
  return {
    js: text,
    isNil() { return false; },
    dataUsingEncoding() { return nsData(Buffer.from(text, 'utf8')); },
  };
}
const nil = { isNil() { return true; } };

function readStandardInput() {
  const buffer = Buffer.alloc(65536);
  for (;;) {
    try {
      const n = fs.readSync(0, buffer, 0, buffer.length, null);
      return nsData(Buffer.from(buffer.subarray(0, n)));
    } catch (e) {
      if (e.code === 'EAGAIN') continue;
      if (e.code === 'EOF') return nsData(Buffer.alloc(0));
      throw e;
    }
  }
}

const mutableData = {
  buffer: Buffer.alloc(0),
  get length() { return this.buffer.length; },
  appendData(d) { this.buffer = Buffer.concat([this.buffer, d.buffer]); },
  rangeOfDataOptionsRange(needle, options, range) {
    const at = this.buffer.subarray(range.location, range.location + range.length).indexOf(needle.buffer);
    return at < 0 ? { location: 9223372036854775807, length: 0 } : { location: range.location + at, length: needle.length };
  },
  subdataWithRange(range) { return nsData(Buffer.from(this.buffer.subarray(range.location, range.location + range.length))); },
  replaceBytesInRangeWithBytesLength(range) {
    this.buffer = Buffer.concat([this.buffer.subarray(0, range.location), this.buffer.subarray(range.location + range.length)]);
  },
};

const cfRefs = new Map();  // opaque references handed to the program
let nextRef = 1;
function makeRef(value) {
  const ref = { cfRef: nextRef++ };
  cfRefs.set(ref.cfRef, value);
  return ref;
}
function wrapped(value) {
  return { wrapped: value, isNil() { return value === null || value === undefined; } };
}

function publicWindowList() {
  const list = [];
  for (const proc of desktop.processes) {
    if (!proc.running) continue;
    for (const w of liveWindows(proc)) {
      list.push({
        kCGWindowNumber: w.number,
        kCGWindowOwnerPID: proc.pid,
        kCGWindowLayer: w.layer,
        kCGWindowBounds: { X: w.position[0], Y: w.position[1], Width: w.size[0], Height: w.size[1] },
      });
    }
  }
  return list.concat(desktop.extraPublic);
}

function runningApplication(pid) {
  const proc = desktop.processes.find((p) => p.pid === pid && p.running);
  if (!proc) return nil;
  return {
    isNil() { return false; },
    launchDate: proc.launchTime === null ? nil : { isNil() { return false; }, timeIntervalSince1970: proc.launchTime },
    bundleIdentifier: proc.bundleID === null ? nil : nsString(proc.bundleID),
  };
}

function makeTask() {
  const task = { executableURL: null, arguments: null, terminationStatus: 0 };
  task.launchAndReturnError = () => {
    desktop.quits.push({ executable: task.executableURL, arguments: task.arguments,
      stdinIsNull: task.standardInput === nullDevice, stdoutIsNull: task.standardOutput === nullDevice });
    task.terminationStatus = desktop.quitResult.status;
    task.standardError.stderr = desktop.quitResult.stderr || '';
    return true;
  };
  Object.defineProperty(task, 'waitUntilExit', { get() { return undefined; } });
  return task;
}
const nullDevice = { nullDevice: true };

function bridge(value) {
  if (typeof value === 'string') return nsString(value);
  return value;
}

const $ = Object.assign(bridge, {
  NSUTF8StringEncoding: 4,
  kIOMainPortDefault: 0,
  kCFAllocatorDefault: null,
  kCGWindowListOptionAll: 0,
  kCGNullWindowID: 0,
  NSMakeRange: (location, length) => ({ location, length }),
  NSFileHandle: {
    fileHandleWithStandardInput: { get availableData() { return readStandardInput(); } },
    fileHandleWithStandardOutput: { writeData(d) { fs.writeSync(1, d.buffer); } },
    fileHandleWithNullDevice: nullDevice,
  },
  NSMutableData: { data: mutableData },
  NSString: {
    alloc: {
      initWithDataEncoding(data) {
        try {
          return nsString(new TextDecoder('utf-8', { fatal: true }).decode(data.buffer));
        } catch (e) {
          return nil;
        }
      },
    },
  },
  NSRunningApplication: { runningApplicationWithProcessIdentifier: runningApplication },
  NSTask: { alloc: { get init() { return makeTask(); } } },
  NSURL: { fileURLWithPath: (p) => ({ path: p }) },
  NSPipe: {
    get pipe() {
      const pipe = { stderr: '' };
      pipe.fileHandleForReading = { get readDataToEndOfFile() { return nsData(Buffer.from(pipe.stderr, 'utf8')); } };
      return pipe;
    },
  },
  IORegistryGetRootEntry: () => ({ registryRoot: true, released: false }),
  IORegistryEntryCreateCFProperty: (entry, key) => {
    if (key.js !== 'IOConsoleLocked' || desktop.consoleLocked === null) return null;
    return makeRef(desktop.consoleLocked);
  },
  IOObjectRelease: (entry) => { entry.released = true; },
  CGWindowListCopyWindowInfo: () => (desktop.windowListUnreadable ? null : makeRef(publicWindowList())),
});

const ObjC = {
  import() {},
  castRefToObject: (ref) => (ref === null ? wrapped(null) : wrapped(cfRefs.get(ref.cfRef))),
  unwrap: (object) => (object && 'wrapped' in object ? object.wrapped : object),
  deepUnwrap: (object) => (object && 'wrapped' in object ? JSON.parse(JSON.stringify(object.wrapped)) : object),
};

// The task's standard error is a pipe; its terminationStatus comes from the fixture.
const context = vm.createContext({
  ObjC,
  $,
  Application,
  delay: (seconds) => advance(seconds * 1000),
  Date: FakeDate,
  console: { log: (...a) => process.stderr.write(a.join(' ') + '\n'), error: (...a) => process.stderr.write(a.join(' ') + '\n') },
});

const program = extractProgram(fs.readFileSync(scriptPath, 'utf8'));
vm.runInContext(program, context, { filename: 'QuillmereWindowHelper.js' });
vm.runInContext('run([])', context);

if (statePath) {
  fs.writeFileSync(statePath, JSON.stringify({
    now: nowMs,
    eventCount: desktop.eventCount,
    quits: desktop.quits.map((q) => ({ ...q, arguments: q.arguments })),
    processes: desktop.processes.map((p) => ({
      pid: p.pid, visible: p.visible, frontmost: p.frontmost,
      windows: p.windows.map((w) => ({
        number: w.number, name: w.name, position: w.position, size: w.size, minimized: w.minimized,
        fullScreen: w.fullScreen, closed: w.closed, writes: w.writes,
      })),
    })),
  }, null, 1));
}
