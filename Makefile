# "make EXE=PATH" builds the release engine (scripts/build-release.sh) and puts it at PATH, as
# distributed testing expects; "PATH bench" then prints "Nodes searched: N" and "Nodes/second: M".
EXE ?= vornak

.PHONY: all
all:
	@program=$$(bash scripts/build-release.sh linux-x86-64) && \
	  mkdir -p "$$(dirname "$(EXE)")" && cp "$$program" "$(EXE)"
