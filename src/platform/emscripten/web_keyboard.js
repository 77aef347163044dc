// The phone's own keyboard (linked with --js-library, the half of web_keyboard.cpp). A phone's
// browser raises its keyboard only for a focused text element: while a text field of the app is
// active, a transparent textarea at the page's top left has the focus. What the keyboard types
// into it goes to the app as text and keys, and the textarea's height on the screen is read from
// the visual viewport, which shrinks by the keyboard's height. A key of a physical keyboard still
// reaches SDL's keyboard (its keypress is SDL's, so the textarea stays as it was).
mergeInto(LibraryManager.library, {
  $TerravoKeys: {
    area: null,
    wanted: false,
    android: false,
    sent: [],       // the textarea's text as the app has it, in characters as the user sees them
    composing: false,
    raised: false,  // the viewport has shrunk since the keyboard was asked for
    // The text in the characters a backspace deletes one of (an emoji with its joiners is one).
    units: function(text) {
      if (typeof Intl == 'object' && Intl.Segmenter)
        return Array.from(new Intl.Segmenter().segment(text), (s) => s.segment);
      return Array.from(text);
    },
    push: function(kind, text) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      _terravo_keyboard_input(kind, ptr);
      _free(ptr);
    },
    // The textarea's text changed: what is gone is deleted with backspaces, what is new typed a
    // character at a time, as keys type it (the app takes more at once for a word suggestion).
    // An input method replaces the word it composes as a whole; only the changed end reaches the
    // app.
    follow: function() {
      var now = TerravoKeys.units(TerravoKeys.area.value), was = TerravoKeys.sent;
      var same = 0;
      while (same < now.length && same < was.length && now[same] === was[same]) ++same;
      for (var i = same; i < was.length; ++i) TerravoKeys.push(1, '');
      for (var j = same; j < now.length; ++j) TerravoKeys.push(0, now[j]);
      TerravoKeys.sent = now;
      // Between words the textarea starts afresh, so that it never grows long.
      if (!TerravoKeys.composing && now.length > 64) TerravoKeys.clear();
    },
    clear: function() {
      TerravoKeys.area.value = '';
      TerravoKeys.sent = [];
    },
    make: function() {
      var a = document.createElement('textarea');
      a.id = 'terravo-keyboard';
      a.setAttribute('aria-hidden', 'true');
      a.setAttribute('autocomplete', 'off');
      a.tabIndex = -1;
      // Focusable but unseen, out of the page's flow; 16 px keeps iOS from zooming in on focus.
      a.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;margin:0;padding:0;' +
          'border:0;outline:0;opacity:0;resize:none;overflow:hidden;font-size:16px;' +
          'color:transparent;background:transparent;caret-color:transparent;pointer-events:none';
      a.addEventListener('compositionstart', () => { TerravoKeys.composing = true; });
      a.addEventListener('compositionend', () => {
        TerravoKeys.composing = false;
        TerravoKeys.follow();
      });
      a.addEventListener('input', () => TerravoKeys.follow());
      a.addEventListener('beforeinput', (e) => {
        // A line break is the return key; a backspace with nothing left in the textarea still
        // deletes in the app's field.
        if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
          e.preventDefault();
          TerravoKeys.push(2, '');
        } else if (e.inputType === 'deleteContentBackward' && !a.value) {
          e.preventDefault();
          TerravoKeys.push(1, '');
        }
      });
      // A key of its own (a physical keyboard, or a phone keyboard's key that is no input
      // method's, keyCode 229) is SDL's to type, and the textarea never sees what it types: the
      // textarea starts afresh, so that it keeps only what the app has of it.
      a.addEventListener('keydown', (e) => {
        if (e.keyCode !== 229 && !e.isComposing && !TerravoKeys.composing) TerravoKeys.clear();
      });
      document.body.appendChild(a);
      TerravoKeys.area = a;
      // iOS raises the keyboard only for a focus given while a touch is handled, and its Done
      // takes the focus away from a field that stays active: a touch that ends while a field is
      // active gives it again.
      window.addEventListener('touchend', () => {
        if (TerravoKeys.wanted && document.activeElement !== a) a.focus({preventScroll: true});
      }, true);
      if (window.visualViewport) window.visualViewport.addEventListener('resize', () => {
        var covered = TerravoKeys.covered();
        if (covered > 80) TerravoKeys.raised = true;
        // Android's keyboard put away (BACK, its own hide key) leaves the focus where it was;
        // the field it was for ends, as with Android's own keyboard.
        if (TerravoKeys.android && TerravoKeys.wanted && TerravoKeys.raised && covered < 40) {
          TerravoKeys.raised = false;
          TerravoKeys.wanted = false;
          _terravo_keyboard_input(3, 0);
        }
      });
    },
    // CSS pixels at the bottom of the page that the visual viewport (the part the keyboard
    // leaves) does not show.
    covered: function() {
      var v = window.visualViewport;
      if (!v) return 0;
      return Math.max(0, window.innerHeight - v.height - v.offsetTop);
    },
  },

  // Whether the page stands in the phone's own keyboard for the drawn one: on a phone or tablet
  // (by its user agent, as web_pre.js tells the device kind).
  terravo_keyboard_start__deps: ['$TerravoKeys'],
  terravo_keyboard_start: function() {
    var ua = navigator.userAgent;
    var phone = /Android|iPhone|iPad|iPod/i.test(ua) ||
        /Macintosh/.test(ua) && navigator.maxTouchPoints > 1;
    if (!phone) return 0;
    TerravoKeys.android = /Android/i.test(ua);
    TerravoKeys.make();
    return 1;
  },

  terravo_keyboard_show__deps: ['$TerravoKeys'],
  terravo_keyboard_show: function(capitalise, predictive, line_breaks) {
    var a = TerravoKeys.area;
    TerravoKeys.wanted = true;
    TerravoKeys.raised = false;
    TerravoKeys.composing = false;
    TerravoKeys.clear();
    a.setAttribute('autocapitalize', capitalise ? 'sentences' : 'none');
    a.setAttribute('autocorrect', predictive ? 'on' : 'off');
    a.spellcheck = !!predictive;
    a.setAttribute('enterkeyhint', line_breaks ? 'enter' : 'done');
    // Still focused after Android's keyboard was put away: only a new focus raises it again.
    if (document.activeElement === a) a.blur();
    a.focus({preventScroll: true});
  },

  terravo_keyboard_hide__deps: ['$TerravoKeys'],
  terravo_keyboard_hide: function() {
    TerravoKeys.wanted = false;
    TerravoKeys.area.blur();
    TerravoKeys.clear();
  },

  // The height the keyboard covers, in the page's device pixels (the app's screen pixels).
  terravo_keyboard_height__deps: ['$TerravoKeys'],
  terravo_keyboard_height: function() {
    return Math.round(TerravoKeys.covered() * (window.devicePixelRatio || 1));
  },
});
