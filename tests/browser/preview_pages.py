#!/usr/bin/env python3
"""The preview pages of `cssfilter preview`, opened in a real browser.

For the sheets of examples/ and of the shared corpus, the test makes each
sheet's page and its report (`cssfilter report --format json`), opens the
page in headless Chromium (driven through its DevTools protocol on a pipe)
and checks that:

- the page loads with no console error, no uncaught exception and no
  request for anything outside it (the page's own file and data: URLs
  inside it are all that may be asked for);
- every record with formatting has a specimen whose two halves are laid
  out, at the same size; every record has its anchor;
- the filter "only records with losses" works from the keyboard and, on
  the example pages, with the page's script switched off.

Then, after checking itself on a sheet of two records whose outcome is
known (halves alike, and halves one of which is turned), it takes
screenshots of the specimens, compares each specimen's two
halves pixel by pixel, and prints per sheet the share of records whose
halves are identical (the visual fidelity), and the records whose halves
differ although the report has every declaration of their selector stored
or changed, with no note of a part that set nothing (a declaration
overridden by a later one of the same record counts as accounted for, as a
browser drops it too).  A large sheet is
compared on an even sample of its specimens (--sample, default 400; --all
compares every one); the output says which.

  preview_pages.py --cssfilter build/linux/cli/cssfilter [--all] [--sample N]
                   [--corpus DIR] [--chromium PATH] [--summary FILE]
                   [--differences DIR] [--screenshot FILE] [SHEET...]

The corpus is CSSFILTER_CORPUS, or ../shared/corpus beside the source tree;
the browser is --chromium, CSSFILTER_CHROMIUM, or chromium on PATH.  Without
a browser the test is skipped (status 77) and says why.

Uses the Python standard library only.
"""

import argparse
import base64
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
SOURCE = Path(__file__).resolve().parents[2]
VIEWPORT = (860, 2400)


class BrowserError(Exception):
    pass


class Browser:
    """Headless Chromium with its DevTools protocol on file descriptors 3
    (commands in) and 4 (answers and events out), messages ended by NUL."""

    def __init__(self, executable, workdir):
        self.profile = tempfile.mkdtemp(prefix='chromium-profile-', dir=workdir)
        self.log_path = Path(workdir) / 'chromium.log'
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def child_fds():
            # Duplicates first, so that placing one cannot close the other.
            commands, answers = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(commands, 3)
            os.dup2(answers, 4)

        args = [executable, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-extensions', '--hide-scrollbars', '--mute-audio', '--force-color-profile=srgb',
                '--user-data-dir=' + self.profile, '--remote-debugging-pipe']
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            args.append('--no-sandbox')  # the sandbox refuses to run as root
        args.append('about:blank')
        with open(self.log_path, 'wb') as log:
            self.process = subprocess.Popen(args, preexec_fn=child_fds, close_fds=False,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.out = to_browser_w
        self.inp = from_browser_r
        self.buffer = b''
        self.next_id = 0
        self.events = []  # (sessionId, method, params)

    def _message(self, deadline):
        while b'\0' not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError('the browser did not answer in time')
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise BrowserError('the browser closed its pipe (see %s)' % self.log_path)
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=120):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        data = json.dumps(message).encode() + b'\0'
        while data:
            data = data[os.write(self.out, data):]
        deadline = time.monotonic() + timeout
        while True:
            answer = self._message(deadline)
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise BrowserError('%s: %s' % (method, answer['error'].get('message')))
                return answer.get('result', {})
            if 'method' in answer:
                self.events.append((answer.get('sessionId'), answer['method'], answer.get('params', {})))

    def wait_for(self, session, method, timeout=120):
        deadline = time.monotonic() + timeout
        while True:
            for i, (s, m, _) in enumerate(self.events):
                if s == session and m == method:
                    return self.events.pop(i)[2]
            answer = self._message(deadline)
            if 'method' in answer:
                self.events.append((answer.get('sessionId'), answer['method'], answer.get('params', {})))

    def close(self):
        try:
            self.call('Browser.close', timeout=10)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self.out, self.inp):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    """One page target of the browser, with what it reported kept apart."""

    def __init__(self, browser, watch=True):
        self.browser = browser
        target = browser.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        self.target = target
        self.session = browser.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        domains = ['Page', 'Runtime'] + (['Log', 'Network'] if watch else [])
        for domain in domains:
            self.call(domain + '.enable')
        width, height = VIEWPORT
        self.call('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})

    def call(self, method, params=None, timeout=120):
        return self.browser.call(method, params, self.session, timeout)

    def navigate(self, url, timeout=300):
        self.browser.events = [e for e in self.browser.events if e[0] != self.session]
        self.call('Page.navigate', {'url': url})
        self.browser.wait_for(self.session, 'Page.loadEventFired', timeout)

    def evaluate(self, expression, timeout=300):
        result = self.call('Runtime.evaluate', {'expression': expression, 'awaitPromise': True,
                                                'returnByValue': True}, timeout)
        if 'exceptionDetails' in result:
            details = result['exceptionDetails']
            raise BrowserError('script failed: %s' % details.get('exception', {}).get('description', details.get('text')))
        return result['result'].get('value')

    def press(self, key, code, keycode):
        for kind in ('keyDown', 'keyUp'):
            params = {'type': kind, 'key': key, 'code': code, 'windowsVirtualKeyCode': keycode}
            if kind == 'keyDown' and len(key) == 1:
                params['text'] = key
            self.call('Input.dispatchKeyEvent', params)

    def reports(self):
        """Console errors and exceptions, and the requests the page made."""
        errors, requests = [], []
        for session, method, params in self.browser.events:
            if session != self.session:
                continue
            if method == 'Runtime.consoleAPICalled' and params.get('type') in ('error', 'assert'):
                errors.append('console: ' + ' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', [])))
            elif method == 'Runtime.exceptionThrown':
                d = params.get('exceptionDetails', {})
                errors.append('exception: ' + d.get('exception', {}).get('description', d.get('text', '')))
            elif method == 'Log.entryAdded' and params.get('entry', {}).get('level') == 'error':
                entry = params['entry']
                errors.append('log: ' + entry.get('text', '') + (' (' + entry['url'][:300] + ')' if entry.get('url') else ''))
            elif method == 'Network.requestWillBeSent':
                requests.append(params.get('request', {}).get('url', ''))
        return errors, requests

    def close(self):
        self.browser.call('Target.closeTarget', {'targetId': self.target})


# What the page holds, as the browser laid it out: every record's anchor,
# and for each specimen the document rectangles of its two halves.
LAYOUT = r'''
(() => {
  const box = r => { const b = r.getBoundingClientRect(); return [b.left + scrollX, b.top + scrollY, b.width, b.height]; };
  const records = [...document.querySelectorAll('article.record')].map(a => {
    const source = a.querySelector('.frame.source'), result = a.querySelector('.frame.result');
    return {number: +a.dataset.record, id: a.id, losses: a.classList.contains('losses'),
            visible: a.offsetHeight > 0,
            specimen: source && result ? {source: box(source), result: box(result),
                                          sourceElement: !!source.querySelector('.specimen'),
                                          resultElement: !!result.querySelector('.specimen')} : null};
  });
  return {records, shown: (document.getElementById('shown') || {}).textContent || '',
          height: document.documentElement.scrollHeight};
})()
'''

# In a blank tab: decodes a screenshot and compares rectangle pairs in it.
COMPARE = r'''
window.comparePairs = async (png, pairs, keep) => {
  const bytes = Uint8Array.from(atob(png), c => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
  const canvas = new OffscreenCanvas(image.width, image.height);
  const g = canvas.getContext('2d', {willReadFrequently: true});
  g.drawImage(image, 0, 0);
  const out = [];
  for (const [ax, ay, bx, by, w, h] of pairs) {
    const a = g.getImageData(ax, ay, w, h).data, b = g.getImageData(bx, by, w, h).data;
    let differing = 0;
    for (let i = 0; i < a.length; i += 4)
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) ++differing;
    let picture = null;
    if (keep && differing) {
      const pair = new OffscreenCanvas(2 * w + 8, h);
      const p = pair.getContext('2d');
      p.fillStyle = '#ff00ff';
      p.fillRect(0, 0, 2 * w + 8, h);
      p.putImageData(g.getImageData(ax, ay, w, h), 0, 0);
      p.putImageData(g.getImageData(bx, by, w, h), w + 8, 0);
      const blob = await pair.convertToBlob({type: 'image/png'});
      const raw = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < raw.length; i += 8192) text += String.fromCharCode(...raw.subarray(i, i + 8192));
      picture = btoa(text);
    }
    out.push({differing, picture});
  }
  return out;
};
true
'''


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise BrowserError('%s failed (%d): %s' % (' '.join(map(str, command)), done.returncode,
                                                  done.stderr.decode(errors='replace').strip()))
    return done.stdout


def record_declarations(report, number):
    for rule in report['rules']:
        if rule['kind'] == 'rule' and any(s.get('record') == number for s in rule['selectors']):
            yield from rule['declarations']


def accounted(declaration, number):
    """Stored or changed in this record whole (no note of a part that was
    refused or set nothing), or overridden by a later declaration of the
    same property (a browser drops that one too)."""
    if declaration['fate'] == 'dropped':
        return declaration['reason'] == 'overridden'
    return any(e['record'] == number for e in declaration['stored']) and not declaration['notes']


def even_sample(items, limit):
    if limit <= 0 or len(items) <= limit:
        return list(items)
    if limit == 1:
        return [items[0]]
    step = (len(items) - 1) / (limit - 1)
    return [items[round(i * step)] for i in range(limit)]


class Sheet:
    def __init__(self, path):
        self.path = path
        self.name = path.name
        self.failures = []
        self.specimens = 0
        self.compared = []  # (record, differing pixels)
        self.sampled = False
        self.report = None
        self.seconds = 0.0
        self.causes = None  # --causes: record -> [(longhand, sheet's value, export's value, alone)]


def check_page(tab, sheet, report, scriptless):
    """Loads the page and checks what every record shows; returns the layout."""
    url = sheet.page.resolve().as_uri()
    tab.navigate(url)
    layout = tab.evaluate(LAYOUT)
    errors, requests = tab.reports()
    for e in errors:
        sheet.failures.append('the page reported an error: ' + e)
    for r in requests:
        if r != url and not r.startswith('data:'):
            sheet.failures.append('the page asked for ' + r)

    by_number = {r['number']: r for r in layout['records']}
    for record in report['records']:
        shown = by_number.get(record['number'])
        if shown is None or shown['id'] != 'record-%d' % record['number']:
            sheet.failures.append('record %d (%s) has no anchor on the page' % (record['number'], record['name']))
            continue
        if record['formatting'] != (shown['specimen'] is not None):
            sheet.failures.append('record %d (%s): %s' % (record['number'], record['name'],
                                                         'no specimen' if record['formatting'] else 'a specimen without formatting'))
        spec = shown['specimen']
        if spec:
            sheet.specimens += 0 if scriptless else 1
            s, r = spec['source'], spec['result']
            if not (spec['sourceElement'] and spec['resultElement']) or min(s[2], s[3], r[2], r[3]) <= 0:
                sheet.failures.append('record %d (%s): a half of its specimen does not render' % (record['number'], record['name']))
            elif (s[2], s[3]) != (r[2], r[3]):
                sheet.failures.append('record %d (%s): its halves are %gx%g and %gx%g' % (record['number'], record['name'], s[2], s[3], r[2], r[3]))
    if len(layout['records']) != len(report['records']):
        sheet.failures.append('the page shows %d records, the report %d' % (len(layout['records']), len(report['records'])))

    # The filter, from the keyboard: Space on the focused box.
    losses = sum(1 for r in layout['records'] if r['losses'])
    total = len(layout['records'])
    if not scriptless and layout['shown'] != 'Showing %d of %d records.' % (total, total):
        sheet.failures.append('the page script did not count the records: %r' % layout['shown'])
    tab.evaluate("document.getElementById('only-losses').focus(); true")
    tab.press(' ', 'Space', 32)
    filtered = tab.evaluate(LAYOUT)
    visible = sum(1 for r in filtered['records'] if r['visible'])
    if visible != losses:
        sheet.failures.append('with the filter on, %d records are shown, %d have losses%s' %
                              (visible, losses, ' (script off)' if scriptless else ''))
    if not scriptless and filtered['shown'] != 'Showing %d of %d records.' % (losses, total):
        sheet.failures.append('with the filter on, the page says %r' % filtered['shown'])
    tab.press(' ', 'Space', 32)
    return layout


def show_only(tab, numbers):
    """Hides every record but `numbers`, and of those all but their frames,
    so that more specimens fit in one screenshot.  Each frame is laid out on
    its own (contained, of a fixed width, its height that of its row), so its
    pixels do not depend on what is around it."""
    tab.evaluate('(() => { const keep = new Set(%s); for (const a of document.querySelectorAll("article.record")) '
                 'a.style.display = keep.has(+a.dataset.record) ? "" : "none"; '
                 'if (!document.getElementById("frames-only")) document.head.insertAdjacentHTML("beforeend", '
                 '"<style id=frames-only>.record > :not(.pair), .half > :not(.frame) { display: none }</style>"); '
                 'return true; })()' % json.dumps(sorted(numbers)))


def shoot(tab, helper, numbers, keep_pictures=False):
    """Screenshots of the specimens of `numbers` (shown alone), a viewport at
    a time; for each record the pixels in which its halves differ (and, when
    asked, a picture of the two halves)."""
    show_only(tab, numbers)
    placed = [r for r in tab.evaluate(LAYOUT)['records'] if r['number'] in numbers and r['specimen']]
    placed.sort(key=lambda r: r['specimen']['source'][1])
    _, height = VIEWPORT
    out = {}
    i = 0
    while i < len(placed):
        top = int(placed[i]['specimen']['source'][1])
        scrolled = tab.evaluate('window.scrollTo(0, %d); new Promise(done => requestAnimationFrame(() => '
                                'requestAnimationFrame(() => done(scrollY))))' % top)
        shot = tab.call('Page.captureScreenshot', {'format': 'png'})['data']
        batch, pairs = [], []
        while i < len(placed):
            s, r = placed[i]['specimen']['source'], placed[i]['specimen']['result']
            y = round(s[1] - scrolled)
            w, h = round(s[2]), round(s[3])
            if batch and y + h > height:
                break
            h = min(h, height - max(y, 0))
            batch.append(placed[i]['number'])
            pairs.append([round(s[0]), y, round(r[0]), round(r[1] - scrolled), w, h])
            i += 1
        results = helper.evaluate('comparePairs(%s, %s, %s)' % (json.dumps(shot), json.dumps(pairs),
                                                               'true' if keep_pictures else 'false'))
        for number, result in zip(batch, results):
            out[number] = result
    return out


def compare_specimens(tab, helper, sheet, layout, limit, differences_dir):
    specimens = [r for r in layout['records'] if r['specimen']]
    chosen = even_sample(specimens, limit)
    sheet.sampled = len(chosen) < len(specimens)
    results = shoot(tab, helper, {r['number'] for r in chosen}, bool(differences_dir))
    for number in sorted(results):
        sheet.compared.append((number, results[number]['differing']))
        if results[number]['picture']:
            (differences_dir / ('%s-record-%d.png' % (sheet.path.stem, number))).write_bytes(
                base64.b64decode(results[number]['picture']))


# The longhands on which the two halves of the given records' specimens
# disagree, as the browser parsed their style attributes: [longhand, the
# sheet's value, the export's value] ("" where a half does not set it).
DISAGREEMENTS = r'''
(numbers => {
  const out = {};
  for (const n of numbers) {
    const a = document.getElementById('record-' + n);
    const [source, result] = [a.querySelector('.frame.source .specimen'), a.querySelector('.frame.result .specimen')];
    result.dataset.style = result.getAttribute('style') || '';
    const names = new Set([...source.style, ...result.style]);
    out[n] = [...names].map(p => [p, source.style.getPropertyValue(p), result.style.getPropertyValue(p)])
                       .filter(([, s, r]) => s !== r);
  }
  return out;
})
'''
# Gives one longhand of the export's half the sheet's value (or takes it
# away), or puts the export's half back as it was.
EQUALISE = r'''
(trials => {
  for (const [n, property] of trials) {
    const source = document.querySelector('#record-' + n + ' .frame.source .specimen');
    const result = document.querySelector('#record-' + n + ' .frame.result .specimen');
    result.setAttribute('style', result.dataset.style);
    if (property === null) continue;
    const value = source.style.getPropertyValue(property);
    if (value) result.style.setProperty(property, value, source.style.getPropertyPriority(property));
    else result.style.removeProperty(property);
  }
  return true;
})
'''


def find_causes(tab, helper, sheet):
    """For each record whose halves differ, the longhands on which the halves
    disagree that make a difference: given the sheet's value on the export's
    half, the halves differ in fewer pixels (or none).  One longhand of
    every such record is tried at once (the frames are independent)."""
    before = {n: d for n, d in sheet.compared if d}
    if not before:
        return
    disagreements = {int(n): v for n, v in tab.evaluate(DISAGREEMENTS + '(%s)' % json.dumps(sorted(before))).items()}
    sheet.causes = {n: [] for n in before}
    rounds = max((len(v) for v in disagreements.values()), default=0)
    for k in range(rounds):
        trial = [(n, disagreements[n][k]) for n in before if k < len(disagreements[n])]
        tab.evaluate(EQUALISE + '(%s)' % json.dumps([[n, d[0]] for n, d in trial]))
        results = shoot(tab, helper, {n for n, _ in trial})
        for n, (property, source, result) in trial:
            if results[n]['differing'] < before[n]:
                sheet.causes[n].append((property, source, result, results[n]['differing'] == 0))
        tab.evaluate(EQUALISE + '(%s)' % json.dumps([[n, None] for n, _ in trial]))


# The comparison's own check: a record whose two halves must be the same
# (a colour, which the export writes as the sheet gives it) and one whose
# halves must differ (a turn, which no host style holds).
CONTROL_SHEET = """.same { color: #ff0000 }
.turned { color: #ff0000; transform: rotate(8deg) }
"""


def check_comparison(tab, helper, cssfilter, workdir):
    """Failures of the screenshots and the comparison themselves, found on a
    sheet whose outcome is known."""
    sheet = Path(workdir) / 'control.css'
    sheet.write_text(CONTROL_SHEET)
    page = Path(workdir) / 'control.html'
    run([cssfilter, 'preview', str(sheet), '-o', str(page)])
    report = json.loads(run([cssfilter, 'report', str(sheet), '--format', 'json']))
    number = {r['name']: r['number'] for r in report['records']}
    tab.navigate(page.resolve().as_uri())
    results = shoot(tab, helper, set(number.values()))
    failures = []
    if results.get(number['.same'], {}).get('differing') != 0:
        failures.append('the halves of .same, which are alike, are told apart: %r' % results.get(number['.same']))
    if not results.get(number['.turned'], {}).get('differing'):
        failures.append('the halves of .turned, one of them turned, are not told apart: %r' % results.get(number['.turned']))
    return failures


def summary_lines(sheet, report, limit):
    records = {r['number']: r for r in report['records']}
    identical = sum(1 for _, d in sheet.compared if d == 0)
    n = len(sheet.compared)
    share = 100.0 * identical / n if n else 0.0
    how = ('an even sample of %d of %d specimens (--all for every one)' % (n, sheet.specimens) if sheet.sampled
           else 'every specimen')
    lines = ['%s: %d of %d records identical in both halves (%.1f %%), %s' % (sheet.name, identical, n, share, how)]
    unexplained = []
    causes = {}
    for number, differing in sheet.compared:
        if differing == 0:
            continue
        declarations = list(record_declarations(report, number))
        lost = [d for d in declarations if not accounted(d, number)]
        if not lost:
            unexplained.append((number, differing))
        for d in lost:
            if d['fate'] == 'dropped':
                reason = d['reason']
            elif d['notes']:
                reason = d['fate'] + ', ' + d['notes'][0].split(':')[0]
            else:
                reason = 'stored in another record only'
            key = '%s (%s)' % (d['property'].lower(), reason)
            example = 'record %d %s: %s: %s' % (number, records[number]['name'], d['property'], d['value'])
            count, first = causes.get(key, (0, example))
            causes[key] = (count + 1, first)
    if unexplained:
        lines.append('  halves differ although every declaration is stored or changed (%d):' % len(unexplained))
        for number, differing in unexplained:
            lines.append('    record %d %s (%d pixels differ)' % (number, records[number]['name'], differing))
    else:
        lines.append('  no record differs with every declaration stored or changed')
    if sheet.causes is not None:
        lines += cause_lines(sheet.causes, {n: records[n]['name'] for n in sheet.causes}, '  ')
    if causes:
        lines.append('  declarations lost in the records that differ, most frequent first:')
        for key, (count, example) in sorted(causes.items(), key=lambda kv: (-kv[1][0], kv[0]))[:5]:
            lines.append('    %s in %d records, e.g. %s' % (key, count, example))
    return lines


def cause_lines(causes, names, indent):
    """The longhands that make a difference, by how many records they make
    one in, with an example of each."""
    found = {}
    for number, list_ in causes.items():
        for property, source, result, alone in list_:
            example = '%s: the sheet gives %s, the export %s' % (names[number], repr(source) if source else 'none',
                                                                  repr(result) if result else 'none')
            count, only, first = found.get(property, (0, 0, example))
            found[property] = (count + 1, only + alone, first)
    unexplained = sum(1 for list_ in causes.values() if not list_)
    lines = ['%slonghands that make the halves differ, by the records they do it in (%d of %d records: none found):'
             % (indent, unexplained, len(causes))]
    for property, (count, only, example) in sorted(found.items(), key=lambda kv: (-kv[1][0], kv[0]))[:8]:
        lines.append('%s  %s: %d records (the whole difference in %d), e.g. %s' % (indent, property, count, only, example))
    return lines


def find_browser(given):
    for candidate in (given, os.environ.get('CSSFILTER_CHROMIUM')):
        if candidate:
            return candidate if Path(candidate).is_file() else shutil.which(candidate)
    for name in ('chromium', 'chromium-browser'):
        found = shutil.which(name)
        if found:
            return found
    return None


def sheets_to_check(args):
    sheets = [Path(s) for s in args.sheets]
    if not sheets:
        sheets = sorted((SOURCE / 'examples').glob('*.css'))
        corpus = Path(args.corpus or os.environ.get('CSSFILTER_CORPUS') or SOURCE.parent / 'shared' / 'corpus')
        found = sorted(corpus.glob('*.css'))
        if found:
            sheets += found
        else:
            print('skipped the corpus: no sheets in %s (set CSSFILTER_CORPUS)' % corpus)
    return sheets


def take_screenshot(browser, page, target, anchor):
    """A small picture of a preview page, for the README: its top, or from
    the element `anchor` names."""
    tab = Tab(browser, watch=False)
    tab.call('Emulation.setDeviceMetricsOverride', {'width': 860, 'height': 1000, 'deviceScaleFactor': 1, 'mobile': False})
    tab.navigate(page.resolve().as_uri())
    if anchor:
        tab.evaluate('window.scrollTo(0, document.getElementById(%s).getBoundingClientRect().top + scrollY - 8); '
                     'new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))' % json.dumps(anchor))
    shot = tab.call('Page.captureScreenshot', {'format': 'png'})['data']
    Path(target).write_bytes(base64.b64decode(shot))
    tab.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--cssfilter', required=True, help='the cssfilter tool')
    parser.add_argument('--chromium', help='the browser (default: CSSFILTER_CHROMIUM, or chromium on PATH)')
    parser.add_argument('--corpus', help='the shared corpus (default: CSSFILTER_CORPUS or ../shared/corpus)')
    parser.add_argument('--sample', type=int, default=400, help='specimens compared per sheet at most (default 400)')
    parser.add_argument('--all', action='store_true', help='compare every specimen of every sheet')
    parser.add_argument('--summary', help='also write the figures to FILE')
    parser.add_argument('--differences', help='write each differing pair as a PNG into DIR')
    parser.add_argument('--causes', action='store_true',
                        help='for each record whose halves differ, find the longhands on which they disagree '
                             'that make the difference')
    parser.add_argument('--screenshot', help='write a screenshot of the first page to FILE (for the README)')
    parser.add_argument('--screenshot-at', help='the id the screenshot starts at (default: the top)')
    parser.add_argument('sheets', nargs='*', help='sheets (default: examples/ and the corpus)')
    args = parser.parse_args()
    # A timeout's SIGTERM closes the browser and removes the pages too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    browser_path = find_browser(args.chromium)
    if not browser_path:
        print('skipped: no browser (install Debian\'s chromium with tools/setup.sh chromium, '
              'or set CSSFILTER_CHROMIUM)')
        return SKIPPED
    limit = 0 if args.all else args.sample
    differences = Path(args.differences) if args.differences else None
    if differences:
        differences.mkdir(parents=True, exist_ok=True)

    if args.summary and os.path.exists(args.summary):
        os.remove(args.summary)  # no figures of an earlier run stand for this one
    workdir = tempfile.mkdtemp(prefix='cssfilter-preview-')
    browser = None
    sheets = []
    comparison_failures = []
    try:
        browser = Browser(browser_path, workdir)
        helper = Tab(browser, watch=False)
        helper.evaluate(COMPARE)
        control = Tab(browser)
        comparison_failures = check_comparison(control, helper, args.cssfilter, workdir)
        control.close()
        for path in sheets_to_check(args):
            sheet = Sheet(path)
            sheets.append(sheet)
            started = time.monotonic()
            try:
                sheet.page = Path(workdir) / (path.stem + '.html')
                run([args.cssfilter, 'preview', str(path), '-o', str(sheet.page)])
                report = sheet.report = json.loads(run([args.cssfilter, 'report', str(path), '--format', 'json']))
                tab = Tab(browser)
                layout = check_page(tab, sheet, report, scriptless=False)
                if path.parent == SOURCE / 'examples':
                    tab.call('Emulation.setScriptExecutionDisabled', {'value': True})
                    check_page(tab, sheet, report, scriptless=True)
                    tab.call('Emulation.setScriptExecutionDisabled', {'value': False})
                    tab.navigate(sheet.page.resolve().as_uri())
                compare_specimens(tab, helper, sheet, layout, limit, differences)
                if args.causes:
                    find_causes(tab, helper, sheet)
                tab.close()
                if args.screenshot and sheet is sheets[0]:
                    take_screenshot(browser, sheet.page, args.screenshot, args.screenshot_at)
            except BrowserError as e:
                sheet.failures.append(str(e))
            sheet.seconds = time.monotonic() - started
    finally:
        if browser:
            browser.close()
        shutil.rmtree(workdir, ignore_errors=True)

    lines = ['FAILED: the comparison: ' + f for f in comparison_failures]
    for sheet in sheets:
        if sheet.report is not None and sheet.compared:
            lines += summary_lines(sheet, sheet.report, limit)
        for failure in sheet.failures:
            lines.append('  FAILED: %s: %s' % (sheet.name, failure))
        lines.append('  (%.1f s)' % sheet.seconds)
    if args.causes:
        everywhere, names = {}, {}
        for sheet in sheets:
            for number, list_ in (sheet.causes or {}).items():
                everywhere[(sheet.name, number)] = list_
                names[(sheet.name, number)] = '%s record %d %s' % (sheet.name, number,
                                                                    sheet.report['records'][number - 1]['name'])
        lines.append('all sheets:')
        lines += cause_lines(everywhere, names, '  ')
    print('\n'.join(lines))
    if args.summary:
        Path(args.summary).write_text('\n'.join(lines) + '\n')
    failed = sum(1 for s in sheets if s.failures) + (1 if comparison_failures else 0)
    print('%d passed, %d failed' % (len(sheets) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
