// "Subskrybuj w Newsvane" in the context menu of links: opens "feed:" + the
// link, which the desktop hands to the newsvane program registered as the
// handler of feed: addresses.
const api = globalThis.browser ?? globalThis.chrome;
const MENU_ID = "newsvane-subskrybuj";

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({
    id: MENU_ID,
    title: "Subskrybuj w Newsvane",
    contexts: ["link"],
  });
});

api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId !== MENU_ID || !info.linkUrl) {
    return;
  }
  const address = "feed:" + info.linkUrl;
  if (tab && tab.id !== undefined && tab.id >= 0) {
    api.tabs.update(tab.id, { url: address });
  } else {
    api.tabs.create({ url: address });
  }
});
