// A second X client that offers files as a file manager does, for a real drag-and-drop
// (XDND) onto the window: it prints "ready X Y", the middle of its window on the screen,
// and once a press there is dragged away it starts a drag of the files named as its
// arguments; when the drag ends it prints "dropped 1" if the target took it (a copy),
// "dropped 0" if it was refused. It stays until it is ended: the target may still be
// reading the files' names from it.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel("drag source"), urls_(std::move(urls)) {
        setWindowTitle("drag source");
        setFixedSize(120, 60);
    }

protected:
    void showEvent(QShowEvent*) override {
        // Once the window manager has placed the window.
        QTimer::singleShot(300, this, [this] {
            const QPoint middle = mapToGlobal(rect().center());
            std::printf("ready %d %d\n", middle.x(), middle.y());
            std::fflush(stdout);
        });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || dragging_) return;
        dragging_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", action == Qt::CopyAction ? 1 : 0);
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource source(urls);
    source.move(600, 100);
    source.show();
    return application.exec();
}
