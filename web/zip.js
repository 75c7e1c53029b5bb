// The zip library, set up the first time a zip is made. Its text is in the
// page in an element that does not run, so that loading the page neither
// parses nor runs it; run from here, it is allowed by its SHA-256 like
// every other script of the page.
'use strict';

const groupdealZip = (() => {
  // The zip of `members`, a name-to-bytes object, in the order given.
  function zipSync(members) {
    if (typeof fflate === 'undefined') {
      const script = document.createElement('script');
      script.textContent = document.getElementById('zip-library').textContent;
      document.head.append(script);
    }
    return fflate.zipSync(members);
  }

  return { zipSync };
})();
