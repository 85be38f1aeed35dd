#pragma once

class QLabel;

// What both windows that copy to a floppy say about encryption: for whom the
// copy is encrypted (dark blue), or what is wrong with the office's key file
// (dark red), in label; the label is hidden when copies are not encrypted.
// With tell, a key file that cannot be used is also explained in a message
// box. Returns whether a copy can be made now. Raises AppError when the
// settings cannot be read.
bool ShowEncryptionNotice(QLabel* label, bool tell);
