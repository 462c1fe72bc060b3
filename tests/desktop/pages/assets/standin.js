// Shows which window this is and keeps the event entry point the back end calls.
const kind = new URLSearchParams(window.location.search).get("window");
const root = document.getElementById("root");
const line = document.createElement("p");
line.textContent = `Tandlet ${kind ?? ""} (stand-in page: the real pages are not built)`;
root.replaceChildren(line);
window.__tandletDispatch = () => {};
