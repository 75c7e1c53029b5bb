// The split arithmetic: how many people each group of a deal gets, worked
// out before the deal so that the page can say it as the person types.
// It follows the program's plain deal: the first 16 groups of the group
// size's magnitude in deal order, the last taking what is left. Nothing
// here touches the page.
'use strict';

const groupdealSplit = (() => {
  const mostGroups = 16;

  // The sizes of the groups `entryCount` entries make in groups of
  // `groupSize` (its magnitude: the roster's line 2 may be negative),
  // largest first, and how many entries are left out.
  function plainSizes(entryCount, groupSize) {
    const magnitude = Math.abs(groupSize);
    const dealt = Math.min(entryCount, mostGroups * magnitude);
    const sizes = [];
    for (let left = dealt; left > 0; left -= magnitude) sizes.push(Math.min(left, magnitude));
    return { sizes, leftOut: entryCount - dealt };
  }

  return { plainSizes };
})();
