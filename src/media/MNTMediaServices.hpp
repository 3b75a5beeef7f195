#pragma once
// Hands the lower layers the media library's services: the overlays panel's catalogue (list,
// download, cancel through the content library) and the menu buttons' cached image fetch.
void MNTInstallMediaServices();
