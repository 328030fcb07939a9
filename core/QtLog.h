#pragma once

namespace kolbran {

// Qt's own log messages (categories "qt.…": the image readers' "Corrupt JPEG data…" and
// the like) are English notes for developers; from here on they are not written out. The
// program's own messages and other categories still are.
void KeepQtLogOutOfView();

// While it lives, the messages of Qt's image readers are counted instead of written out:
// a picture that loaded with such a message loaded only in part. One at a time, on the
// user-interface thread.
class PictureLogCapture final {
public:
    PictureLogCapture();
    ~PictureLogCapture();
    PictureLogCapture(const PictureLogCapture&) = delete;
    PictureLogCapture& operator=(const PictureLogCapture&) = delete;

    int Messages() const { return messages_; }

private:
    int messages_ = 0;
};

}  // namespace kolbran
