// Every species in every behaviour; ?t=<ms> picks the animation time (default 0).
import { drawPet } from "../src/pet/renderer";
import { PET_SPECIES } from "../src/stores/settings";

const behaviors = ["idle", "walk", "sleep", "eat", "happy"];
const time = Number(new URLSearchParams(location.search).get("t") ?? 0);
const table = document.getElementById("sheet") as HTMLTableElement;
const head = table.insertRow();
head.insertCell().textContent = `t=${time}`;
for (const b of behaviors) head.insertCell().textContent = b;
for (const species of PET_SPECIES) {
  const row = table.insertRow();
  row.insertCell().textContent = species;
  for (const behavior of behaviors) {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 96;
    drawPet(canvas.getContext("2d")!, species, behavior, time, 50, 100);
    row.insertCell().append(canvas);
  }
}
