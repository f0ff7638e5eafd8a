self.onmessage = () => postMessage(1);
